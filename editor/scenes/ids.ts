import { nanoid } from 'nanoid';

// nanoid draws from the 64-character URL-safe alphabet with a cryptographic source.
export const newSceneId = (): string => nanoid(10);
export const newToastId = (): string => nanoid(6);
