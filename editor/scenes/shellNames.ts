// Names the editor shares with the desktop shell.

/** The global the shell installs in the page before any page script runs. */
export const SHELL_GLOBAL = '__plotchShell';

/** The file name a saved document is offered under. */
export const DOCUMENT_NAME = 'Quarn Plotch.quarnplotch';
