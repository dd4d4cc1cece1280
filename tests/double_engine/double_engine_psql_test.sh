#!/usr/bin/env bash
# Drives a running engine double with Debian's psql, a client nobody here wrote: SHOW VERSION, the
# registry statements as the workbench sends them, a demo SELECT, a pull that survives a restart,
# notices and errors. Usage: double_engine_psql_test.sh <path to vorlane-engine-double>
set -uo pipefail

program=${1:?usage: $0 <vorlane-engine-double>}
work=$(mktemp -d)
server_pid=
passed=0
failed=0

cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/scenario.json" <<'EOF'
{
  "statements": [
    {"sql": "SELECT noisy", "steps": [
      {"notice": "first notice", "detail": "with a detail"},
      {"notice": "second notice", "severity": "WARNING", "code": "01000"},
      {"stderr": "engine log line from a statement"},
      {"columns": ["status"]}, {"row": ["done"]}]},
    {"sql": "SELECT failing", "steps": [
      {"columns": ["a"]}, {"rows": 2}, {"error": "scripted failure", "code": "22012", "detail": "after two rows"}]}
  ]
}
EOF

# Starts the double on a free port (a port taken in the meantime gets another try).
start_server() {
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    VORLANE_DOUBLE_SCENARIO="$work/scenario.json" "$program" srv --pgsrv.address 127.0.0.1 \
      --pgsrv.port "$port" --approot "$work/data" --pgsrv.debug.enable 2>"$work/server.log" &
    server_pid=$!
    for _ in $(seq 1 200); do
      grep -q "listening on" "$work/server.log" 2>/dev/null && return 0
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; server_pid=
  done
  echo "the double did not start:"; cat "$work/server.log"
  exit 1
}

stop_server() {
  kill "$server_pid"; wait "$server_pid"; server_pid=
}

# Unaligned output, '|' between cells, NULL shown as NULL, no footer, no psqlrc.
run_psql() {
  PGCONNECT_TIMEOUT=10 psql -X -A -F '|' -P footer=off -P null=NULL -v VERBOSITY=default \
    "host=127.0.0.1 port=$port user=vorlane dbname=vorlane sslmode=disable" "$@"
}

# check <name> <expected> <actual>
check() {
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
  fi
}

start_server

check "SHOW VERSION" "version
0.9.1" "$(run_psql -c 'SHOW VERSION' 2>&1)"

check "SHOW PROVIDERS" "name|version
aws|v25.01.00001
github|v24.11.00039
vorlane_preview|v0.1.0" "$(run_psql -c 'SHOW PROVIDERS' 2>&1)"

check "REGISTRY LIST" "provider|version
aws|v25.02.00003
github|v24.11.00040
google|v25.01.00002
okta|v24.12.00007
vorlane_preview|v0.1.0" "$(run_psql -c 'REGISTRY LIST' 2>&1)"

check "SHOW EXTENDED SERVICES" "id|name|title|description
repos:v24.11.00039|repos|Repositories|Repositories of users and organisations.
users:v24.11.00039|users|Users|GitHub accounts." \
  "$(run_psql -c 'SHOW EXTENDED SERVICES IN "github"' 2>&1)"

check "SHOW EXTENDED RESOURCES" "name|id|description
instances|aws.ec2.instances|EC2 instances in a region.
volumes|aws.ec2.volumes|EBS volumes in a region." \
  "$(run_psql -c 'SHOW EXTENDED RESOURCES IN "aws"."ec2"' 2>&1)"

check "SHOW EXTENDED METHODS" "MethodName|RequiredParams|SQLVerb|description
list_for_org|org|SELECT|Lists an organisation's repositories.
create_in_org|org, data__name|INSERT|Creates a repository." \
  "$(run_psql -c 'SHOW EXTENDED METHODS IN "github"."repos"."repos"' 2>&1)"

check "DESCRIBE EXTENDED" "name|type|description
login|string|The account name.
name|string|The display name.
company|string|The company, if given.
public_repos|integer|Number of public repositories." \
  "$(run_psql -c 'DESCRIBE EXTENDED "github"."users"."users"' 2>&1)"

check "DESCRIBE METHOD EXTENDED" "name|param_type|type|shape|description
username|input_required|string|scalar|Required by get_by_username.
login|output|string|scalar|The account name.
name|output|string|scalar|The display name.
company|output|string|scalar|The company, if given.
public_repos|output|integer|scalar|Number of public repositories." \
  "$(run_psql -c 'DESCRIBE METHOD EXTENDED "github"."users"."users"."get_by_username"' 2>&1)"

check "demo SELECT" "login|company|public_repos
kenji-t|NULL|3
mfischer|Acme|41
octo-ana|Acme|14" \
  "$(run_psql -c 'SELECT login, company, public_repos FROM github.users.users ORDER BY login' 2>&1)"

check "demo SELECT with a filter" "name|state
web-1|running
web-2|running
batch-worker|stopped" \
  "$(run_psql -c "SELECT name, state FROM aws.ec2.instances WHERE region = 'us-east-1'" 2>&1)"

check "notices" "NOTICE:  first notice
DETAIL:  with a detail
WARNING:  second notice
status
done" "$(run_psql -c 'SELECT noisy' 2>&1)"

check "engine log line" "engine log line from a statement" \
  "$(grep -x 'engine log line from a statement' "$work/server.log")"

output=$(run_psql -c 'SELECT failing' 2>&1)
status=$?
check "scripted error" "ERROR:  scripted failure
DETAIL:  after two rows" "$(grep -E '^(ERROR|DETAIL)' <<<"$output")"
check "scripted error exit code" "1" "$status"

check "SQLite error" "ERROR:  no such table: nope" "$(run_psql -c 'SELECT * FROM nope' 2>&1)"

check "unknown provider" 'ERROR:  provider "nope" is not installed' \
  "$(run_psql -c 'SHOW EXTENDED SERVICES IN "nope"' 2>&1)"

check "several statements, an error stops the rest" "one
1
ERROR:  no such column: nope" "$(run_psql -c 'SELECT 1 AS one; SELECT nope; SELECT 3' 2>&1)"

check "REGISTRY PULL" "provider|version|message
okta|v24.12.00007|okta v24.12.00007 installed." "$(run_psql -c 'REGISTRY PULL okta;' 2>&1)"

stop_server
start_server
check "pulled provider after a restart" "name|version
aws|v25.01.00001
github|v24.11.00039
okta|v24.12.00007
vorlane_preview|v0.1.0" "$(run_psql -c 'SHOW PROVIDERS' 2>&1)"

check "version line" "vorlane 0.9.1" "$("$program" --version)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
