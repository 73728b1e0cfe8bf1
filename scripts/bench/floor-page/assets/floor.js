// The start-up floor: a page that does nothing but hand over a stand-in for
// the editor's engine, so the shell's start-up report marks it ready.
window.__plotch = { engine: {} };
