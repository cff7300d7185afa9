# Shared by the scripts: the checkout root, the parallelism, and configure+build of one tree.
QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_JOBS=${QV_JOBS:-$(nproc)}
# ccache (used by the CMake build when installed): paths below the checkout hash relative to it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$QV_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# qv_build DIR [cmake args...]: configure (once) and build one tree; every CI tree builds with
# warnings as errors.
qv_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$QV_ROOT" -B "$dir" -G Ninja -DQV_WERROR=ON "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  else
    cmake "$dir" -DQV_WERROR=ON "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  fi
  cmake --build "$dir" -j "$QV_JOBS"
}

# qv_ctest DIR [ctest args...]: run a tree's tests, printing CTest's summary. The counts are
# added to QV_TALLY (a file of "passed failed" lines) when it is set.
qv_ctest() {
  local dir=$1; shift
  local log="$dir.ctest.log" rc=0
  ctest --test-dir "$dir" -j "$QV_JOBS" --output-on-failure --no-tests=error "$@" 2>&1 | tee "$log" || rc=1
  if [ -n "${QV_TALLY:-}" ]; then
    local line total failed
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    total=$(echo "$line" | sed -nE 's/.* out of ([0-9]+).*/\1/p')
    failed=$(echo "$line" | sed -nE 's/.*passed, ([0-9]+) tests failed.*/\1/p')
    [ -n "$total" ] && echo "$((total - failed)) $failed" >>"$QV_TALLY"
  fi
  return $rc
}
