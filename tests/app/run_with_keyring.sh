#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session with a fresh gnome-keyring, unlocked and
# holding nothing, in scratch home and runtime folders (the user's own keyring is never touched).
# Exits 77 (reported as skipped) only when dbus-run-session is not installed.
set -euo pipefail

if [[ "${1:-}" == "--inside-session" ]]; then
    shift
    # --unlock reads the new login keyring's password from standard input; the daemon forks and
    # returns once it is ready, and ends with the session bus.
    printf '%s' "vorlane-test-keyring" |
        gnome-keyring-daemon --unlock --components=secrets >/dev/null
    if command -v dbus-send >/dev/null; then
        for _ in $(seq 100); do
            if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
                grep -q 'boolean true'; then
                break
            fi
            sleep 0.1
        done
    fi
    exec "$@"
fi

if ! command -v dbus-run-session >/dev/null; then
    echo "SKIPPED: dbus-run-session is not installed, so the Secret Service tests did not run."
    exit 77
fi
if ! command -v gnome-keyring-daemon >/dev/null; then
    echo "gnome-keyring-daemon is not installed; the Secret Service tests need it." >&2
    exit 1
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
dbus-run-session -- "$0" --inside-session "$@"
