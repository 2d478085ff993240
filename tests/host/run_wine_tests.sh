#!/usr/bin/env bash
# Cross-builds the Windows layer and its tests with MinGW-w64 and runs them under Wine, in a throwaway
# Wine prefix and a private X server. Usage: run_wine_tests.sh <source dir> <build dir> <version> <display
# version> <product name>. Exits 77 (skipped) when the toolchain or Wine is not installed.
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3 display_version=$4 product_name=$5

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver wineboot xvfb-run; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup"; exit 77; }
done

cmake -S "$source_dir/tests/host/win32" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DKORVANI_VERSION="$version" -DKORVANI_DISPLAY_VERSION="$display_version" \
  -DKORVANI_PRODUCT_NAME="$product_name" >/dev/null
cmake --build "$build_dir"

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

cat > "$scratch/run.sh" <<'INNER'
#!/usr/bin/env bash
set -uo pipefail
started=$SECONDS
wineboot -i >/dev/null 2>&1
# wineboot returns while the prefix's own set-up still runs; a test that writes the registry or opens the
# first window meanwhile can hang, so wait until the new prefix has gone quiet.
wineserver -w
echo "wine prefix ready in $((SECONDS - started)) s"
# The tests share the registry, the single-instance mutex and the window list: one at a time.
ctest --test-dir "$1" --output-on-failure --timeout 120
status=$?
wineserver -w
exit $status
INNER
chmod +x "$scratch/run.sh"
# Large enough that a 1920x1080 window is not clamped to the screen.
xvfb-run -a -s "-screen 0 2560x1600x24" "$scratch/run.sh" "$build_dir"
