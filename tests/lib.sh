# The results of a shell test, shared by kvpack's command tests (tests/cli) and the Wine
# tests (tests/wine): source it, check as the test goes, and end with finish. A failed
# check prints one "FAIL: ..." line and the test goes on, so that one run shows every
# failure.

TEST_NAME=$(basename "$0" .sh)
TEST_NAME=${TEST_NAME%.test}
PASSED=0 FAILED=0

pass() { PASSED=$((PASSED + 1)); }
fail() { echo "FAIL: $*"; FAILED=$((FAILED + 1)); }
# check DESCRIPTION COMMAND...: the command must succeed.
check() {
  local what=$1; shift
  if "$@"; then pass; else fail "$what"; fi
}
# expect DESCRIPTION ACTUAL WANTED: the two texts must be equal.
expect() {
  if [ "$2" = "$3" ]; then pass; else fail "$1: got '$2', wanted '$3'"; fi
}
# Prints the closing line and ends the test with its result.
finish() {
  echo "$TEST_NAME: $PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ]
  exit
}

# A Linux path as Wine's Z: drive shows it to Windows programs.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
