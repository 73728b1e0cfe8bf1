# Sourced by the desktop program's benches: `plotch_sandbox NAME` makes a fresh
# folder (in $sandbox) with a HOME and XDG folders of its own, points the
# environment at it, and removes it when the script ends.
plotch_sandbox() {
  sandbox=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$sandbox"' EXIT
  mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/cache" "$sandbox/data" "$sandbox/tmp"
  mkdir -m 700 "$sandbox/run"
  export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/config XDG_CACHE_HOME=$sandbox/cache \
    XDG_DATA_HOME=$sandbox/data XDG_RUNTIME_DIR=$sandbox/run TMPDIR=$sandbox/tmp
}
