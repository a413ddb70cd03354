#!/usr/bin/env bash
# End-to-end tests of the real program on a real X server: tavelin under
# xvfb-run against the simulated welder (paced at 9600 baud, published as
# COM3 through a TAVELIN_PORTS directory), driven with real mouse and key
# events through the X server (xdotool, XTEST), as a person uses it.
#
# What the window shows is read the way a user can read it, without hooks in
# the program: window captions (xdotool getwindowname), the text of a message
# box (selected with a triple click, read from the X selection with xclip),
# the toolbar colour and the ground of the table's rows (pixels of a
# screenshot, ImageMagick's import) and the report file the user saves
# through the Save As dialog.
#
#   e2e_desktop.sh BUILD_DIR        (starts its own xvfb-run)
#
# Exit 77 (skipped) when the X tools are missing.
set -euo pipefail

build="$(cd "${1:?usage: e2e_desktop.sh BUILD_DIR}" && pwd)"
program="$build/src/desktop/tavelin"
welder="$build/sim/tavelin-welder-sim"
cli="$build/src/cli/tavelin-cli"

if [ -z "${TAVELIN_E2E_INNER:-}" ]; then
    for tool in xvfb-run xdotool xclip xprop import; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/setup installs the X test tools)"
            exit 77
        fi
    done
    export TAVELIN_E2E_INNER=1
    # -noreset: Xvfb otherwise resets when its last client goes (a program
    # stopped between cases) and refuses the next program that connects during
    # the reset ("could not connect to display").
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
unset QT_FATAL_WARNINGS SESSION_MANAGER
work="$(mktemp -d "${TMPDIR:-/tmp}/tavelin-e2e.XXXXXX")"
sim_pid=""
prog_pid=""
failures=0
passed=0

cleanup() {
    [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

log() { echo "e2e: $*"; }
fail() {
    echo "e2e: FAIL: $*" >&2
    # A picture of the screen at the failure, kept after the run.
    import -window root "${TMPDIR:-/tmp}/tavelin-e2e-failure.png" 2>/dev/null || true
    # What the program said before it failed (a crash names its cause there).
    if [ -s "$work/program.log" ]; then
        echo "e2e: the program's output:" >&2
        tail -n 20 "$work/program.log" >&2
    fi
    return 1
}

# ------------------------------------------------------------------ welder
start_welder() {
    rm -rf "$work/ports"
    mkdir -p "$work/ports"
    "$welder" --ports-dir "$work/ports" --com COM3 --pace --language en \
        --download-time "2009.05.04 12:00" "$@" >"$work/welder.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        [ -e "$work/ports/COM3" ] && return 0
        sleep 0.05
    done
    cat "$work/welder.log" >&2
    fail "the simulated welder did not start"
}

stop_welder() {
    if [ -n "$sim_pid" ]; then
        kill "$1" "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}

# ------------------------------------------------------------------ program
main_window=""
start_program() {
    rm -rf "$work/run"
    mkdir -p "$work/run"
    # In the sanitized build: the X keyboard library reads a name with
    # strndup past its terminator-less buffer, which the strict string check
    # reports although strndup stops at its length; that check is off here.
    local asan="${ASAN_OPTIONS:-}"
    asan="${asan//strict_string_checks=1/strict_string_checks=0}"
    (cd "$work/run" && ASAN_OPTIONS="$asan" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        TAVELIN_PORTS="$work/ports" exec "$program" "$@" >"$work/program.log" 2>&1) &
    prog_pid=$!
    main_window=""
    # Up to 30 s: a loaded machine (or the sanitizer build) starts slowly.
    # The main window is the widest of the program's windows named so (a
    # message box may come up at once, under the same title).
    local w width widest
    for _ in $(seq 300); do
        widest=0
        for w in $(xdotool search --onlyvisible --pid "$prog_pid" --name 'Tavelin$' 2>/dev/null); do
            width="$(size_of "$w")"
            width="${width%x*}"
            if [ "${width:-0}" -gt "$widest" ]; then
                widest="$width"
                main_window="$w"
            fi
        done
        [ -n "$main_window" ] && [ "$widest" -gt 600 ] && break
        main_window=""
        sleep 0.1
    done
    [ -n "$main_window" ] || { fail "the main window did not appear"; return 1; }
    sleep 0.3
}

stop_program() {
    if [ -n "$prog_pid" ]; then
        kill "$prog_pid" 2>/dev/null || true
        wait "$prog_pid" 2>/dev/null || true
        prog_pid=""
    fi
}

# Window ids of the program's visible top-level windows other than the main
# window (message boxes, the wait window, dialogs).
other_windows() {
    xdotool search --onlyvisible --pid "$prog_pid" --class '^tavelin$' 2>/dev/null |
        grep -vx "$main_window" || true
}

# The geometry "WxH" of a window.
size_of() {
    xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/ *Geometry: //p'
}

# Waits for the wait window (287x125) and prints its id.
wait_window() {
    for _ in $(seq "${1:-100}"); do
        for w in $(other_windows); do
            if [ "$(size_of "$w")" = "287x125" ]; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Waits for a window of the program other than the main window and the wait
# window (a message box, a dialog) and prints its id.
wait_box() {
    for _ in $(seq "${1:-150}"); do
        for w in $(other_windows); do
            if [ "$(size_of "$w")" != "287x125" ]; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Waits for a visible window of the program whose title matches the
# pattern, tries times a tenth of a second, and prints its id.
wait_named() {
    local pattern="$1" tries="${2:-100}" w
    for _ in $(seq "$tries"); do
        w="$(xdotool search --all --onlyvisible --pid "$prog_pid" --name "$pattern" 2>/dev/null | head -1)"
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# The text of a message box, read as a user copies it: a triple click on
# the text selects it (the program's message text is selectable) and the X
# primary selection then holds it.
box_text() {
    local box="$1" size width
    size="$(size_of "$box")"
    width="${size%x*}"
    xdotool mousemove --window "$box" $((width / 2)) 22 click --repeat 3 --delay 60 1
    sleep 0.3
    timeout 5 xclip -o 2>/dev/null || true
}

# Closes a message box with Enter (its default button).
close_box() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    sleep 0.1
    xdotool key Return
    for _ in $(seq 50); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        other_windows | grep -qx "$1" || return 0
        sleep 0.1
    done
    fail "the message box did not close"
}

# Clicks at x,y relative to the main window.
click_main() {
    xdotool mousemove --window "$main_window" "$1" "$2" click 1
}

# The status colour around x,y of the screen: "red", "green" or "other".
# Forty pixels of the row are read and the colour more of them have counts
# (a quarter of them at least), so the letters of the status text in
# between do not matter.
status_colour() {
    import -window root -crop "40x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' 'NR > 1 {
                r = $3 + 0; g = $4 + 0
                if (r > 200 && g < 60) red++
                else if (g > 200 && r < 60) green++
            }
            END {
                if (red > green && red >= 10) print "red"
                else if (green > red && green >= 10) print "green"
                else print "other"
            }'
}

# Places on the main window (the layout is fixed: menu bar, then the
# 28-pixel toolbar whose status area is red when no welder is connected).
menu_y=8
tools_x=93
connect_x=252
toolbar_y=32
status_x=700
clear_screen_x=14

connect() {
    click_main "$connect_x" "$menu_y"
    for _ in $(seq 300); do
        [ "$(status_colour "$status_x" "$toolbar_y")" = green ] && break
        sleep 0.1
    done
    [ "$(status_colour "$status_x" "$toolbar_y")" = green ] ||
        { fail "the welder was not found"; return 1; }
    # The search window closes itself.
    sleep 0.3
}

# Tools menu, n-th item (1 all fusions as text, 3 all records into the
# table, 4 new records into the table, 5 erase, 6 whole memory as text).
tools_item() {
    click_main "$tools_x" "$menu_y"
    sleep 0.3
    local keys=()
    for _ in $(seq "$1"); do keys+=(Down); done
    xdotool key "${keys[@]}" Return
}

run_case() {
    local name="$1"
    shift
    log "--- $name"
    if "$@"; then
        passed=$((passed + 1))
        log "ok: $name"
    else
        failures=$((failures + 1))
        log "FAILED: $name"
    fi
    stop_program
    stop_welder -TERM
}

# Saves the table through File > Save As, typing the name into the dialog,
# and waits for the file.
save_as() {
    # Save as through its shortcut (Ctrl+S), as a keyboard user does.
    xdotool windowfocus --sync "$main_window" 2>/dev/null || true
    xdotool key ctrl+s
    local dialog=""
    dialog="$(wait_box 50)" || { fail "no Save As dialog"; return 1; }
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 5 "$1"
    xdotool key Return
    for _ in $(seq 50); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "the report $1 was not written"
}

# The number of rows a saved HTML report declares in its marker.
report_rows() {
    sed -n 's/^<![a-z]*report\([0-9][0-9]*\)\/.*/\1/p' "$1" | head -1
}

expect_no_window() {
    sleep "${1:-1}"
    local others
    others="$(other_windows)"
    [ -z "$others" ] || { fail "unexpected window: $(xdotool getwindowname $others 2>/dev/null)"; return 1; }
}

# ------------------------------------------------------------------ cases

# Clicks on "clear screen" during a download are discarded, not replayed
# afterwards; Cancel ends the download at once and keeps the rows received,
# marked incomplete and saveable.
case_cancel_keeps_rows() {
    start_welder --generate 200 || return 1
    start_program || return 1
    connect || return 1
    tools_item 3
    local wait
    wait="$(wait_window)" || { fail "no wait window"; return 1; }
    # It belongs to the main window, so a window manager keeps it above it.
    local owner
    owner="$(xprop -id "$wait" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# //p')"
    [ -n "$owner" ] && [ "$((owner))" = "$main_window" ] ||
        { fail "the wait window does not belong to the main window ($owner)"; return 1; }
    sleep 0.5
    for _ in 1 2 3; do
        click_main "$clear_screen_x" "$toolbar_y"
        sleep 0.2
    done
    xdotool key ctrl+w Delete
    sleep 1
    xdotool mousemove --window "$wait" 143 104 click 1
    local box text
    box="$(wait_box)" || { fail "no message after Cancel"; return 1; }
    text="$(box_text "$box")"
    log "message: $(echo "$text" | grep -i cancelled)"
    local received
    received="$(echo "$text" | sed -n 's/.*Download cancelled: \([0-9]*\) of 200 records received\..*/\1/p')"
    [ -n "$received" ] || { fail "not the cancel message: $text"; return 1; }
    [ "$received" -gt 0 ] && [ "$received" -lt 200 ] || { fail "received $received"; return 1; }
    close_box "$box" || return 1
    # A replayed "clear screen" would now ask whether to save the data.
    expect_no_window 1 || return 1
    [ "$(xdotool getwindowname "$main_window")" = "Tavelin [Incomplete data]" ] ||
        { fail "caption: $(xdotool getwindowname "$main_window")"; return 1; }
    [ "$(status_colour "$status_x" "$toolbar_y")" = green ] || { fail "not connected"; return 1; }
    save_as "$work/cancelled.htm" || return 1
    [ "$(report_rows "$work/cancelled.htm")" = "$received" ] ||
        { fail "saved $(report_rows "$work/cancelled.htm") rows, not $received"; return 1; }
    sleep 0.3
    [ "$(xdotool getwindowname "$main_window")" = "cancelled.htm [Incomplete data] - Tavelin" ] ||
        { fail "caption after saving: $(xdotool getwindowname "$main_window")"; return 1; }
}

# The cable pulled during a table download: the not-connected state (red),
# one message with the counts, the rows received kept and saveable.
case_lost_link_keeps_rows() {
    start_welder --generate 40 --hang-up-after 14 || return 1
    start_program || return 1
    connect || return 1
    tools_item 3
    local box text received
    box="$(wait_box 200)" || { fail "no message after the hang-up"; return 1; }
    text="$(box_text "$box")"
    log "message: $(echo "$text" | grep -i lost)"
    received="$(echo "$text" | sed -n 's/.*switched off)\. \([0-9]*\) of 40 records were received; the table is incomplete\. Check the cable and connect again\..*/\1/p')"
    [ -n "$received" ] || { fail "not the lost-link message: $text"; return 1; }
    [ "$received" -gt 0 ] && [ "$received" -lt 40 ] || { fail "received $received"; return 1; }
    [ "$(status_colour "$status_x" "$toolbar_y")" = red ] || { fail "still connected"; return 1; }
    close_box "$box" || return 1
    expect_no_window 0.5 || return 1
    save_as "$work/lost.htm" || return 1
    [ "$(report_rows "$work/lost.htm")" = "$received" ] ||
        { fail "saved $(report_rows "$work/lost.htm") rows, not $received"; return 1; }
}

# The erase command confirmed with Yes: the failure box when the welder does
# not answer, and when the welder is gone (which also ends the connection).
# When the welder answers its count and the archive does not hold its
# records, the guard asks first; it is answered No (erase anyway) and its
# text kept in $guard_text.
guard_text=""
erase_confirmed() {
    tools_item 5
    local question
    question="$(wait_box)" || { fail "no erase question"; return 1; }
    guard_text=""
    local text
    text="$(box_text "$question")"
    if echo "$text" | grep -q "does not hold all"; then
        guard_text="$text"
        import -window root "${TMPDIR:-/tmp}/tavelin-e2e-erase-guard.png" 2>/dev/null || true
        xdotool windowfocus --sync "$question" 2>/dev/null || true
        sleep 0.2
        xdotool key n
        for _ in $(seq 50); do
            other_windows | grep -qx "$question" || break
            sleep 0.1
        done
        question="$(wait_box)" || { fail "no erase question after the guard"; return 1; }
    fi
    xdotool windowfocus --sync "$question" 2>/dev/null || true
    sleep 0.2
    xdotool key y
    for _ in $(seq 50); do
        other_windows | grep -qx "$question" || return 0
        sleep 0.1
    done
    fail "the erase question stayed"
}

case_erase_no_answer() {
    start_welder --raw-reply 'TZERASE=X' || return 1
    start_program || return 1
    connect || return 1
    erase_confirmed || return 1
    # Nothing of this welder is archived: the guard asked first.
    echo "$guard_text" | grep -q "The archive does not hold all 24 records of this welder. Download them first?" ||
        { fail "not the erase guard: $guard_text"; return 1; }
    local box text
    box="$(wait_box 50)" || { fail "no box after the erase"; return 1; }
    text="$(box_text "$box")"
    echo "$text" | grep -q "Unable to erase welder's memory! Check the cable or turn off/on the welder!" ||
        { fail "not the erase failure box: $text"; return 1; }
    close_box "$box" || return 1
    [ "$(status_colour "$status_x" "$toolbar_y")" = green ] || { fail "connection ended"; return 1; }
}

case_erase_welder_gone() {
    start_welder || return 1
    start_program || return 1
    connect || return 1
    stop_welder -KILL
    erase_confirmed || return 1
    local box text
    box="$(wait_box 50)" || { fail "no box after the erase"; return 1; }
    text="$(box_text "$box")"
    echo "$text" | grep -q "Unable to erase welder's memory!" ||
        { fail "not the erase failure box: $text"; return 1; }
    [ "$(status_colour "$status_x" "$toolbar_y")" = red ] || { fail "still connected"; return 1; }
    close_box "$box" || return 1
    expect_no_window 0.5 || return 1
}

# Download new records (Ctrl+Shift+N): the archive already holds the
# welder's fusions up to 2009.03.20 (downloaded by tavelin-cli into the
# same archive); the date-range dialog opens pre-filled from that date to
# today, and the download brings the records of that range: the one
# already archived and the two made since.
form2_download_x=330
form2_download_y=375
case_new_records() {
    # The archive of this case, for tavelin-cli and the program alike.
    export TAVELIN_ARCHIVE="$work/data/archive.sqlite"
    printf '%s\n' "site 1024" \
        "2009.03.15;07:42;1;12;A;ZKP;M 90;39.5;39.4;120;120;10;10;21;1.25;+" \
        "2009.03.20;09:00;2;14;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;1" >"$work/old.txt"
    cp "$work/old.txt" "$work/all.txt"
    printf '%s\n' "2009.03.20;10:00;2;15;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;+" \
        "2009.03.21;08:00;2;16;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;-" >>"$work/all.txt"
    rm -rf "$work/data"
    "$welder" --ports-dir "$work/ports-old" --com COM3 --language en --records "$work/old.txt" \
        >/dev/null 2>&1 &
    local old_pid=$!
    for _ in $(seq 100); do [ -e "$work/ports-old/COM3" ] && break; sleep 0.05; done
    mkdir -p "$work/data"
    TAVELIN_PORTS="$work/ports-old" \
        "$cli" download --port COM3 -o "$work/old.htm" >/dev/null 2>&1 ||
        { kill "$old_pid"; fail "the archive was not primed"; return 1; }
    kill "$old_pid"; wait "$old_pid" 2>/dev/null || true
    start_welder --records "$work/all.txt" || return 1
    start_program || return 1
    unset TAVELIN_ARCHIVE  # the program has it; the other cases use their own
    connect || return 1
    xdotool windowfocus --sync "$main_window" 2>/dev/null || true
    xdotool key ctrl+shift+n
    local dialog
    dialog="$(wait_box 50)" || { fail "no date-range dialog"; return 1; }
    sleep 0.5
    import -window root "${TMPDIR:-/tmp}/tavelin-e2e-new-records-dialog.png" 2>/dev/null || true
    # The dialog's "Download" button (Enter does not confirm this dialog).
    xdotool mousemove --window "$dialog" "$form2_download_x" "$form2_download_y" click 1
    for _ in $(seq 200); do
        [ -z "$(other_windows)" ] && break
        sleep 0.1
    done
    sleep 0.5
    import -window root "${TMPDIR:-/tmp}/tavelin-e2e-new-records-table.png" 2>/dev/null || true
    save_as "$work/new.htm" || return 1
    [ "$(report_rows "$work/new.htm")" = 3 ] ||
        { fail "saved $(report_rows "$work/new.htm") rows, not 3"; return 1; }
    grep -q '2009.03.21' "$work/new.htm" || { fail "the newest record is missing"; return 1; }
}

# Waits until the program shows no window but the main window.
wait_alone() {
    for _ in $(seq "${1:-300}"); do
        [ -z "$(other_windows)" ] && return 0
        sleep 0.1
    done
    fail "a window stayed: $(for w in $(other_windows); do xdotool getwindowname "$w"; done)"
}

# The welder holding the records of a file, the program connected to it, and
# "Download all records" run to its end (no window left but the main one).
download_all_records() {
    start_welder --records "$1" || return 1
    start_program || return 1
    connect || return 1
    tools_item 3
    wait_window >/dev/null || { fail "no wait window"; return 1; }
    wait_alone
}

# How many separate runs of the failed-row ground (light red, #FFD0D0) a
# column of the screen crosses, from just below the toolbars down to the
# legend: one per failed row, as the rows are parted by grid lines.
failed_row_runs() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main_window")"
    import -window root -crop "1x$((HEIGHT - 140))+$((X + ${1:-300}))+$((Y + 80))" -depth 8 \
        txt:- 2>/dev/null |
        awk 'NR > 1 { red = ($0 ~ /#FFD0D0/); if (red && !was) runs++; was = red }
             END { print runs + 0 }'
}

# Failed fusions stand out: the rows whose evaluation is "-" or an error
# code are on a light red ground, the accepted ones are not; the saved
# report keeps every evaluation code as the welder sent it.
case_failed_rows_marked() {
    cat >"$work/records.txt" <<'RECORDS'
site 0001
2009.03.15;07:42;1;1;A;ZKP;M 110;39.5;39.4;120;120;10;10;21;1.25;+
2009.03.15;08:10;1;2;A;ZKP;M 110;39.5;39.4;120;118;10;10;21;1.25;-
2009.03.15;08:40;1;3;A;ZKP;M 110;39.5;39.4;120;120;10;10;21;1.25;+
site 0002
2009.03.16;09:05;2;4;M;PLA;T 63;39.5;39.5;90;45;8;0;19;0.95;1
2009.03.16;09:30;2;5;M;PLA;T 63;39.5;39.5;90;90;8;8;19;0.95;+
2009.03.16;10:02;2;6;M;PLA;T 63;39.5;39.5;90;61;8;3;19;0.95;3
RECORDS
    download_all_records "$work/records.txt" || return 1
    sleep 0.5
    local runs
    runs="$(failed_row_runs 300)"
    [ "$runs" = 3 ] || { fail "$runs failed rows marked, not 3"; return 1; }
    # The marks are the view's: the report holds the codes themselves.
    save_as "$work/marked.htm" || return 1
    [ "$(report_rows "$work/marked.htm")" = 6 ] ||
        { fail "saved $(report_rows "$work/marked.htm") rows"; return 1; }
    local codes
    codes="$(grep -ao '<ocena>[^<]*</ocena>' "$work/marked.htm" |
        sed 's/<[^>]*>//g; s/ //g' | tr '\n' ' ')"
    [ "$codes" = "+ - + 1 + 3 " ] || { fail "evaluation codes saved: $codes"; return 1; }
}

# A report named on the command line (as the desktop entry's %f does) is
# opened once the window is up, found from the folder the program was
# started in although --data-dir moves it elsewhere; its failed fusions are
# marked as a download's are. A file that cannot be read is said so.
case_file_named_at_start() {
    cp "$(dirname "$0")/../data/reports/report_1.htm" "$work/start report.htm"
    start_program --data-dir="$work/elsewhere" "../start report.htm" || return 1
    local caption=""
    for _ in $(seq 100); do
        caption="$(xdotool getwindowname "$main_window")"
        [ "$caption" = "start report.htm - Tavelin" ] && break
        sleep 0.1
    done
    [ "$caption" = "start report.htm - Tavelin" ] || { fail "caption: $caption"; return 1; }
    expect_no_window 0.5 || return 1
    local runs
    runs="$(failed_row_runs 300)"
    [ "$runs" = 3 ] || { fail "$runs failed rows marked, not 3"; return 1; }
    stop_program

    start_program "$work/none.htm" || return 1
    local box text
    box="$(wait_box)" || { fail "no message for a missing file"; return 1; }
    text="$(box_text "$box")"
    echo "$text" | grep -qF "Cannot read the file \"$work/none.htm\"." ||
        { fail "not the read error: $text"; return 1; }
    close_box "$box" || return 1
    [ "$(xdotool getwindowname "$main_window")" = "Tavelin" ] ||
        { fail "caption after the error: $(xdotool getwindowname "$main_window")"; return 1; }
}

# A report whose one voltage was edited after saving is verified from the
# archive window: the result window fits the screen, names the one changed
# value (row, column, archived and report values) under its group, and its
# Save as text writes that result.
case_grouped_verify() {
    cat >"$work/records.txt" <<'RECORDS'
site 0001
2009.03.15;07:42;1;1;A;ZKP;M 110;39.5;39.4;120;120;10;10;21;1.25;+
2009.03.15;08:10;1;2;A;ZKP;M 110;39.5;39.6;120;118;10;10;21;1.25;-
site 0002
2009.03.16;09:05;2;3;M;PLA;T 63;39.5;39.7;90;90;8;8;19;0.95;+
RECORDS
    download_all_records "$work/records.txt" || return 1
    save_as "$work/verified.htm" || return 1
    sed -i '0,/39\.4/s//41.0/' "$work/verified.htm"

    xdotool windowfocus --sync "$main_window" 2>/dev/null || true
    xdotool key ctrl+shift+a
    local archive="" X Y WIDTH HEIGHT SCREEN WINDOW
    archive="$(wait_named '^Download archive')" || { fail "no archive window"; return 1; }
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$archive")"
    # "Verify report..." sits at the lower right of the Downloads tab.
    xdotool mousemove --window "$archive" $((WIDTH - 70)) $((HEIGHT - 82)) click 1
    local dialog=""
    dialog="$(wait_named '^Open$' 50)" || { fail "no file dialog for Verify report"; return 1; }
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 5 "$work/verified.htm"
    xdotool key Return
    local result=""
    result="$(wait_named '^Report verification$')" || { fail "no verification result window"; return 1; }
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$result")"
    [ $((Y + HEIGHT)) -le 1024 ] || { fail "the result window ends below the screen ($Y+$HEIGHT)"; return 1; }
    # Save as text... is the first button of the bottom row.
    xdotool mousemove --window "$result" 60 $((HEIGHT - 22)) click 1
    dialog="$(wait_named '^Save' 50)" || { fail "no save dialog for the result"; return 1; }
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 5 "$work/result.txt"
    xdotool key Return
    for _ in $(seq 50); do
        [ -s "$work/result.txt" ] && break
        sleep 0.1
    done
    [ -s "$work/result.txt" ] || { fail "the result was not saved"; return 1; }
    grep -q "^Values changed (1):" "$work/result.txt" &&
        grep -q "row 1, .*archived '39.4', report '41.0'" "$work/result.txt" ||
        { fail "result: $(cat "$work/result.txt")"; return 1; }
    log "verified: $(head -1 "$work/result.txt")"
}

run_case "clicks discarded, Cancel keeps the rows" case_cancel_keeps_rows
run_case "new records pre-filled and downloaded" case_new_records
run_case "cable pulled mid-download" case_lost_link_keeps_rows
run_case "erase without an answer" case_erase_no_answer
run_case "erase with the welder gone" case_erase_welder_gone
run_case "failed fusions marked" case_failed_rows_marked
run_case "a report named at start" case_file_named_at_start
run_case "grouped verification window" case_grouped_verify

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
