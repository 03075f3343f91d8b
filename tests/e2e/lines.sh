# What a line of the history must say, for every script that reads one (the
# end-to-end tests, the installer tests). Needs fail and expect_eq.

# The question of a roll asked with the box empty, as its line names it.
UNSPOKEN="An unspoken question"

# The answer label of a face number 1..20.
label_of() {
  case "$1" in
    1) echo "No, and..." ;;
    2|3|4|5|6|7|8) echo "No" ;;
    9) echo "Maybe, but..." ;;
    10|11) echo "Maybe" ;;
    12) echo "Yes, but..." ;;
    13|14|15|16) echo "Yes" ;;
    17|18|19|20) echo "Yes, and..." ;;
    *) echo "?" ;;
  esac
}

# Checks one history line (as the probe prints it): a face number 1..20, the label
# of that face, and QUESTION (in the probe's escapes) when given.
check_line() {
  local line="$1" question="${2-}"
  local re='^([0-9]+) - (.*)   \|   (.*)$'
  [[ "$line" =~ $re ]] || fail "not a history line: '$line'"
  local face="${BASH_REMATCH[1]}" rest="${line#* - }"
  [ "$face" -ge 1 ] && [ "$face" -le 20 ] || fail "face $face out of 1..20 in '$line'"
  local label
  label=$(label_of "$face")
  [ "${rest:0:${#label}}" = "$label" ] && [ "${rest:${#label}:7}" = "   |   " ] ||
    fail "face $face should carry '$label': '$line'"
  if [ $# -ge 2 ]; then
    expect_eq "question in '$line'" "${rest:$(( ${#label} + 7 ))}" "$question"
  fi
}
