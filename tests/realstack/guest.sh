#!/bin/bash
# Runs inside the QEMU guest as its first process, on the host's files under a tmpfs overlay: starts the
# system bus, the BlueZ daemon, btmon and four emulated controllers (hci0 for the program, hci1 the
# peer over BR/EDR and LE, hci2 a peer that never answers a connection, hci3 an LE-only advertiser with
# a private address), runs the program as an unprivileged member of the bluetooth group (its main
# window alone first, to read what it shows; then the happy pass, the fault phases and a pass over
# BR/EDR alone), saves what the host checks into the results folder and powers the guest off.
# Every wait is on a condition, with a generous limit; a limit that runs out fails the run.
results=$1
# shellcheck source=/dev/null
. "$results/guest.env"
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
exec >"$results/guest.log" 2>&1
set -u

power_off() {
    sync
    echo o >/proc/sysrq-trigger
    sleep 60
}
trap power_off EXIT

note() { echo "[$(cut -d' ' -f1 /proc/uptime)] $*"; }
fail() {
    note "FAIL: $*"
    echo "$*" >>"$results/guest.failures"
}
# A stack that cannot be set up leaves nothing to test: stop at once.
abort() {
    fail "$*"
    exit 1
}

# Polls COMMAND every half second until it succeeds, for at most LIMIT seconds.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.5
    done
}

mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /var/lib/bluetooth
mkdir -p /run/dbus /run/user
hostname realstack
echo 1 >/proc/sys/kernel/sysrq
# The guest kernel's modules where modprobe and the kernel's own module requests look for them (the
# emulator computes keys through the kernel's crypto sockets, which load their ciphers on demand).
modules=/lib/modules/$(uname -r)
mkdir -p "$modules"
mount --bind "$REALSTACK_MODULES$modules" "$modules"
for module in hci_vhci algif_skcipher algif_hash ecb cmac; do
    modprobe "$module" || abort "cannot load $module"
done
[[ -s /etc/machine-id ]] || dbus-uuidgen --ensure=/etc/machine-id

run=/tmp/run
mkdir -p "$run"
: >"$run/trace.log"
# --- Stack processes -------------------------------------------------------------------------------

start_bus() {
    dbus-daemon --system --fork --nopidfile || abort "the system bus did not start"
}

bus_call() { dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"; }
daemon_on_bus() { bus_call org.freedesktop.DBus.NameHasOwner string:org.bluez 2>/dev/null | grep -q true; }

bluetoothd_pid=
start_daemon() {
    # -C opens the legacy SDP socket through which sdptool adds records.
    /usr/libexec/bluetooth/bluetoothd -n -C -d >>"$results/bluetoothd.log" 2>&1 &
    bluetoothd_pid=$!
    wait_until 30 daemon_on_bus || abort "the daemon did not come up"
}

stop_daemon() {
    kill "$bluetoothd_pid" && wait "$bluetoothd_pid"
    bluetoothd_pid=
}

# Present means the kernel's management interface lists the controller: one that missed its reset
# stays in sysfs without ever getting there.
controllers_present() {
    local listed index
    listed=$(btmgmt info 2>/dev/null)
    for ((index = 0; index < controller_count; ++index)); do
        grep -q "^hci$index:" <<<"$listed" || return 1
    done
}

# An emulated controller sometimes misses the kernel's first HCI Reset under TCG and never appears
# ("Opcode 0x0c03 failed: -110" in the kernel log): start the emulator again until all are there.
# hci0 for the program, hci1 the peer, hci2 the peer that never answers a connection, hci3 the
# private-address advertiser.
controller_count=4
btvirt_pid=
start_controllers() {
    local attempt
    for attempt in 1 2 3 4 5; do
        dmesg -C
        btvirt -l"$controller_count" >>"$results/btvirt.log" 2>&1 &
        btvirt_pid=$!
        if wait_until 30 controllers_present; then
            return 0
        fi
        note "controllers did not appear (attempt $attempt): $(dmesg | grep -c 'Opcode 0x0c03 failed') reset failures"
        dmesg >>"$results/dmesg.log"
        stop_controllers
    done
    abort "the emulated controllers did not appear"
}

stop_controllers() {
    kill "$btvirt_pid" 2>/dev/null && wait "$btvirt_pid"
    btvirt_pid=
    wait_until 30 test ! -e /sys/class/bluetooth/hci0 || fail "the controllers were not removed"
}

peer_name="Realstack Peer"
adapter_property() {
    dbus-send --system --print-reply --dest=org.bluez "/org/bluez/hci$1" org.freedesktop.DBus.Properties.Get \
        string:org.bluez.Adapter1 "string:$2" 2>/dev/null
}
# The daemon has taken every controller in hand: it powers each one as its last step, and would undo
# settings made before.
daemon_has_adapters() {
    local index
    for ((index = 0; index < controller_count; ++index)); do
        adapter_property "$index" Powered | grep -q 'boolean true' || return 1
    done
}
# Discoverable, named, and of its class: the major and minor class bits, beside which the kernel may
# set service class bits of its own. The class is the kernel's: after a power cycle the daemon's Class
# property stays 0 although the controller has its class back.
peer_ready() {
    local class
    class=$(btmgmt --index 1 info | awk '{ for (i = 1; i < NF; i++) if ($i == "class") { print $(i + 1); exit } }')
    adapter_property 1 Discoverable | grep -q 'boolean true' && adapter_property 1 Alias | grep -qF "$peer_name" &&
        [[ -n $class ]] && ((class & 0x1FFC)) && (((class & 0x1FFC) == 0x104)) && advertising 1
}

# Low Energy advertising data: AD structures of a length byte, a type byte and the data, in hex.
ad_structure() { printf '%02x%02x%s' $((${#2} / 2 + 1)) "$1" "$2"; }
hex_of() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
little_endian16() { printf '%02x%02x' $(($1 & 0xFF)) $(($1 >> 8)); }
advertising() { btmgmt --index "$1" advinfo 2>/dev/null | grep -q 'Instances list with 1 item'; }
current_settings() { btmgmt --index "$1" info | awk -F': ' '/current settings/ { print " " $2 " " }'; }
# The LE data the host checks: the peer advertises the appearance of a sports watch, data of The
# Linux Foundation's company identifier (the emulator's own maker) and the Battery Service (its name
# comes with its inquiry response); the tag advertises its name, the appearance of a generic tag and
# the same service.
company=0x05F1
peer_appearance=0x00C1
peer_maker_data=01020304
tag_name="Realstack Tag"
tag_appearance=0x0200
battery_service=180f
peer_advertisement=$(ad_structure 0x19 "$(little_endian16 $peer_appearance)")$(
    ad_structure 0xFF "$(little_endian16 $company)$peer_maker_data")
tag_advertisement=$(ad_structure 0x09 "$(hex_of "$tag_name")")$(ad_structure 0x19 "$(little_endian16 $tag_appearance)")
# The kernel takes up to 251 bytes (extended advertising) but sends them in legacy PDUs, and the
# emulator ends with "buffer overflow detected" once a scanner gets more than 31: with the flags (3
# bytes) and the service UUID (4) the kernel adds, each advertisement keeps to 24 bytes.
for advertisement in "$peer_advertisement" "$tag_advertisement"; do
    ((${#advertisement} / 2 <= 24)) || abort "advertising data longer than a legacy PDU holds: $advertisement"
done
# The tag: LE only (BR/EDR off), privacy on (the kernel advertises from a resolvable private address,
# non-connectable), advertising. Privacy changes only while the controller is off.
tag_ready() {
    local settings
    settings=$(current_settings 3)
    [[ $settings == *" powered "* && $settings == *" privacy "* && $settings != *" br/edr "* ]] && advertising 3
}
configure_tag() {
    local settings
    settings=$(current_settings 3)
    if [[ $settings != *" privacy "* || $settings == *" br/edr "* ]]; then
        btmgmt --index 3 power off >/dev/null
        btmgmt --index 3 bredr off >/dev/null
        btmgmt --index 3 privacy on >/dev/null
    fi
    btmgmt --index 3 power on >/dev/null
    advertising 3 || btmgmt --index 3 add-adv -g -u "$battery_service" -d "$tag_advertisement" 1 >/dev/null
    tag_ready
}
# The peer: powered, connectable (the emulator answers inquiries only with page scan on),
# discoverable, its name and class (computer, desktop workstation), and advertising over LE
# (connectable, from its public address). hci2 stays off, out of the kernel's choice of a controller
# for connections that name none, until its phase.
setup_radios() {
    wait_until 180 daemon_has_adapters || fail "the daemon did not power the controllers"
    configure_radios
}
configure_radios() {
    btmgmt --index 2 power off >/dev/null
    btmgmt --index 0 power on >/dev/null
    btmgmt --index 1 power on >/dev/null
    # The daemon may still be applying its own settings after a power-on: apply ours until they hold.
    if ! wait_until 60 configure_peer; then
        fail "the peer did not take its settings"
        for property in Discoverable Alias Class; do
            note "peer $property: $(adapter_property 1 "$property" | tail -1)"
        done
    fi
    if ! wait_until 60 configure_tag; then
        fail "the tag did not take its settings"
        note "tag settings:$(current_settings 3)"
    fi
}
configure_peer() {
    btmgmt --index 1 connectable on >/dev/null
    btmgmt --index 1 discov on >/dev/null
    btmgmt --index 1 name "$peer_name" >/dev/null
    btmgmt --index 1 class 1 4 >/dev/null
    advertising 1 || btmgmt --index 1 add-adv -c -g -u "$battery_service" -d "$peer_advertisement" 1 >/dev/null
    peer_ready
}

add_records() {
    local service
    for service in SP DUN OPUSH FTP HS; do
        sdptool add "$service" >/dev/null || fail "sdptool add $service"
    done
}

address_of() { btmgmt --index "$1" info | awk '/addr / { print $2; exit }'; }

# --- The program ---------------------------------------------------------------------------------

# A command in $run as the unprivileged user, on the offscreen platform: ( cd "$run" && exec
# "${user_command[@]}" COMMAND ), so that a job started that way is the command's own process.
user_command=(setpriv --reuid=realstack --regid=realstack --init-groups
    env -i HOME="$run" PATH="$PATH" XDG_RUNTIME_DIR=/run/user/realstack QT_QPA_PLATFORM=offscreen)
as_user() { (cd "$run" && exec "${user_command[@]}" "$@"); }

# Starts the program on the session file $run/SESSION, with further OPTIONS.
program_pid=
start_program() {
    local session=$1
    shift
    printf 'TraceFile=%s\nBluetooth=100\n' "$run/trace.log" >"$run/trace.conf"
    chown -R realstack "$run"
    (cd "$run" && exec "${user_command[@]}" "$REALSTACK_BUILD/app/orvelle" --session="$run/$session" \
        --inquiry-seconds=12 "$@") >>"$results/program.out" 2>&1 &
    program_pid=$!
}

# Polls like wait_until, but gives up at once when the program has ended.
program_gone_or() { ! kill -0 "$program_pid" 2>/dev/null || "$@"; }
wait_on_program() {
    local limit=$1
    shift
    wait_until "$limit" program_gone_or "$@" && "$@"
}

# Ends the program with SIGTERM and notes its status and how long it took in $results/NAME.
terminate_program() {
    local terminated_at=$SECONDS
    kill -TERM "$program_pid"
    wait "$program_pid"
    echo "status $? seconds $((SECONDS - terminated_at))" >"$results/$1"
}

# The trace lines written since the mark.
trace_mark=0
mark_trace() { trace_mark=$(wc -c <"$run/trace.log"); }
trace_since_mark() { tail -c +"$((trace_mark + 1))" "$run/trace.log"; }
trace_has() { trace_since_mark | grep -qF -- "$1"; }

# A whole pass after the mark that saw the peer: the program scans again.
scanning_again() { trace_has "Saw device $peer_text"; }

# --- Phases --------------------------------------------------------------------------------------

phase() {
    note "phase $1"
    echo "$1 $(wc -c <"$run/trace.log")" >>"$results/phases"
}

# Waits for the failure text of a fault, then lets the stack come back through RECOVER and waits
# until the program sees the peer again.
expect_failure_then_recovery() {
    local name=$1 text=$2 limit=$3 recover=$4
    if wait_until "$limit" trace_has "$text"; then
        note "$name: logged"
    else
        fail "$name: no \"$text\" in the trace"
    fi
    $recover
    mark_trace
    wait_until 300 scanning_again || fail "$name: the program did not scan the peer again"
}

restart_daemon() {
    start_daemon
    setup_radios
}

useradd --no-create-home --home-dir "$run" --groups bluetooth --user-group realstack
mkdir -p -m 700 /run/user/realstack && chown realstack /run/user/realstack

btmon -w "$results/btmon.snoop" >/dev/null 2>&1 &
start_bus
start_controllers
start_daemon
setup_radios
add_records
peer_address=$(address_of 1)
peer_text="($peer_address)"
mute_text="($(address_of 2))"
note "peer $peer_address, local $(address_of 0)"

# Independent readings of the radios and the peer, for the host's checks.
hciconfig -a >"$results/hciconfig.txt" 2>&1
for ((index = 0; index < controller_count; ++index)); do
    btmgmt --index "$index" info >"$results/btmgmt-hci$index.txt" 2>&1
done
# The program's own search: every record that uses L2CAP, from the program's adapter (unbound, the
# kernel would connect through the newest powered one: the LE-only tag), into $results/NAME.
read_peer_records() { sdptool -i hci0 browse --xml --l2cap "$peer_address" >"$results/$1" 2>&1; }
read_peer_records sdptool-browse.xml
echo "$peer_address" >"$results/peer.address"
hciconfig hci1 inqtpl >"$results/peer-inqtpl.txt" 2>&1

chown -R realstack "$run"
as_user "$REALSTACK_BUILD/tests/realstack/realstack_radio_info" >"$results/radio-info.txt" 2>&1 ||
    fail "realstack_radio_info failed"

# The main window on a session of its own, until it shows the peer with the data of its
# advertisement (the maker's name comes only from there) and a signal strength, and the tag. The
# emulator reports no signal strength over LE, and the daemon keeps the latest one: the peer has one
# after an inquiry response, which ends each of the kernel's interleaved LE and BR/EDR rounds.
# Alone: BlueZ 5.66 answers only one of two clients whose StartDiscovery calls meet, and the other
# one's pass fails on the time-out.
phase window
as_user "$REALSTACK_BUILD/tests/realstack/realstack_device_list" "$run/Window.dat" 300 \
    "$peer_text;The Linux Foundation;dBm" "$tag_name" >"$results/device-list.txt" 2>"$results/device-list.err" ||
    fail "window: the main window did not show the peer's advertisement and the tag"
cp "$run/Window.dat" "$results/" 2>/dev/null

phase scan
start_program Orvelle.dat
mark_trace
wait_on_program 300 scanning_again || fail "scan: the program did not see the peer"
wait_on_program 300 trace_has "QuerySDP Exit" || fail "scan: the service search did not end"

if [[ $REALSTACK_PHASES == all ]]; then
    # hci2 leaves the kernel for the user channel, scans, and lets the program's connect hang.
    phase mute-peer
    mark_trace
    btmgmt --index 2 power off >/dev/null
    python3 "$REALSTACK_ROOT/tests/realstack/mute_peer.py" 2 "Realstack Mute" 0x5A020C >"$results/mute_peer.log" 2>&1 &
    mute_pid=$!
    wait_until 60 grep -q ready "$results/mute_peer.log" || fail "mute-peer: the controller did not start scanning"
    release_mute() {
        wait_until 60 trace_has "Saw device $mute_text" || fail "mute-peer: the program did not see the mute peer"
        kill "$mute_pid" && wait "$mute_pid"
        # Back in the kernel, the daemon powers it again: switch it off as at the start.
        setup_radios
    }
    expect_failure_then_recovery mute-peer "did not properly respond" 180 release_mute

    phase daemon-stopped-activatable
    mark_trace
    stop_daemon
    expect_failure_then_recovery daemon-stopped-activatable "The Bluetooth service is not running." 180 restart_daemon

    phase daemon-stopped
    mark_trace
    mv /usr/share/dbus-1/system-services/org.bluez.service /tmp/org.bluez.service
    bus_call org.freedesktop.DBus.ReloadConfig >/dev/null
    stop_daemon
    expect_failure_then_recovery daemon-stopped "The Bluetooth service is not running." 180 restart_daemon
    mv /tmp/org.bluez.service /usr/share/dbus-1/system-services/org.bluez.service

    phase daemon-frozen
    mark_trace
    wait_until 180 trace_has "Discovery" || fail "daemon-frozen: no pass started"
    kill -STOP "$bluetoothd_pid"
    thaw() { kill -CONT "$bluetoothd_pid"; }
    expect_failure_then_recovery daemon-frozen "did not properly respond" 300 thaw

    phase powered-off
    mark_trace
    # Every adapter: the program scans with the first powered one, the tag's LE-only one too.
    btmgmt --index 0 power off >/dev/null
    btmgmt --index 1 power off >/dev/null
    btmgmt --index 3 power off >/dev/null
    expect_failure_then_recovery powered-off "The Bluetooth adapter is powered off." 180 configure_radios

    phase controllers-removed
    mark_trace
    stop_controllers
    replug() {
        start_controllers
        setup_radios
    }
    expect_failure_then_recovery controllers-removed "No Bluetooth adapter was found." 180 replug
fi

phase terminate
terminate_program program.exit

# Over BR/EDR alone, as before Low Energy, on a fresh session and a fresh daemon (which holds no
# device from the passes above): the peer, its services, and no advertiser.
phase bredr
stop_daemon
restart_daemon
# The records that sdptool added lived in the daemon that ended.
add_records
read_peer_records sdptool-browse-bredr.xml
mark_trace
start_program Orvelle-bredr.dat --transport=bredr
wait_on_program 300 scanning_again || fail "bredr: the program did not see the peer"
wait_on_program 300 trace_has "QuerySDP Exit" || fail "bredr: the service search did not end"
# Two more passes, in which the advertisers are around.
for pass in 1 2; do
    mark_trace
    wait_on_program 300 scanning_again || fail "bredr: the program did not scan the peer again"
done
terminate_program program-bredr.exit

cp "$run/trace.log" "$run/Orvelle.dat" "$run/Orvelle-bredr.dat" "$results/" 2>/dev/null
kill -INT %btmon 2>/dev/null
note "done"
touch "$results/guest.done"
