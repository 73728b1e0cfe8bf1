// What the scene store tells the person: the messages of saves, loads and conflicts.
export const TEXT_NEARLY_FULL = 'Storage almost full — export to be safe.';
export const TEXT_SAVE_FAILED = 'Could not save — export to be safe.';
export const TEXT_LOAD_FAILED = 'Could not open the scene';
export const TEXT_CHANGED_ELSEWHERE = 'This scene was changed in another window';
export const TEXT_UNREADABLE_KEPT = 'Some stored scenes could not be read; a copy was kept';
export const TEXT_SCENES_RESTORED = 'Your scenes were restored from the last save on disk';
/** A save the shell could not write, and why: "Could not save — the disk is full". */
export const textKeepFailed = (reason: string | null) => (reason ? `Could not save — ${reason}` : TEXT_SAVE_FAILED);
