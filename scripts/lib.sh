# Shared by the scripts: the checkout root, the parallelism, and configure+build of one tree.
QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_JOBS=${QV_JOBS:-$(nproc)}

# qv_build DIR [cmake args...]: configure (once) and build one tree.
qv_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$QV_ROOT" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  else
    cmake "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  fi
  cmake --build "$dir" -j "$QV_JOBS"
}

# qv_ctest DIR [ctest args...]: run a tree's tests, printing CTest's summary.
qv_ctest() {
  local dir=$1; shift
  ctest --test-dir "$dir" -j "$QV_JOBS" --output-on-failure --no-tests=error "$@"
}
