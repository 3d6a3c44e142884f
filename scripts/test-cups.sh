#!/usr/bin/env bash
# A throwaway CUPS server for the printing tests: its configuration, spool, logs and Unix
# socket in one folder, no TCP port, stopped at the end like the test PostgreSQL.
#   scripts/test-cups.sh start FOLDER     (then CUPS_SERVER=FOLDER/cups.sock reaches it)
#   scripts/test-cups.sh stop FOLDER      (and removes it)
# Queues: kestrova-pdf writes each job through CUPS's filters into FOLDER/pdf/kestrova-pdf.pdf
# (tests add queues of their own the same way); kestrova-refuse rejects jobs, kestrova-off
# is stopped, kestrova-named-sizes takes no custom paper size; under root also
# kestrova-cups-pdf, a cups-pdf queue (FOLDER/cups-pdf-folder says where its files land).
set -euo pipefail
export PATH="$PATH:/usr/sbin:/usr/bin"
action=${1:?start or stop}
folder=${2:?folder}
socket="$folder/cups.sock"
export CUPS_SERVER="$socket"

config()
{
  cat >"$folder/etc/cupsd.conf" <<CONF
Listen $socket
Browsing No
LogLevel warn
MaxLogSize 0
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  {
    echo "ServerRoot $folder/etc"
    echo "RequestRoot $folder/spool"
    echo "TempDir $folder/spool/tmp"
    echo "CacheDir $folder/cache"
    echo "StateDir $folder/state"
    echo "AccessLog $folder/log/access_log"
    echo "ErrorLog $folder/log/error_log"
    echo "PageLog $folder/log/page_log"
    echo "FileDevice Yes"
    if [ "$(id -u)" -eq 0 ]; then
      echo "User lp"
      echo "Group lp"
    fi
  } >"$folder/etc/cups-files.conf"
}

wait_for_socket()
{
  for _ in $(seq 100); do
    [ -S "$socket" ] && lpstat -r >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "test-cups: cupsd did not start; its log:" >&2
  cat "$folder/log/error_log" "$folder/cupsd.out" >&2 2>/dev/null || true
  return 1
}

add_queues()
{
  # A roll printer that takes PDF and paper of any size from 0.5 in up, as receipt and label
  # printers' drivers do: cups-pdf's description with CUPS's PDF filter in front of the device.
  sed -e 's/^\*ModelName:.*/*ModelName: "Kestrova test PDF printer"/' \
      -e 's/^\*NickName:.*/*NickName: "Kestrova test PDF printer"/' \
      -e 's/^\*ShortNickName:.*/*ShortNickName: "Kestrova test PDF printer"/' \
      -e '/^\*LanguageLevel/i *cupsFilter: "application/vnd.cups-pdf 0 -"' \
      /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$folder/pdf-printer.ppd"
  # The same printer with its named paper sizes only (A4, Letter, …), no custom size.
  sed -e '/^\*CustomPageSize/,/^\*End/d' -e '/CustomPageSize/d' -e '/MaxMedia/d' -e '/VariablePaperSize/d' \
    "$folder/pdf-printer.ppd" >"$folder/named-sizes.ppd"
  local ppd=(-P "$folder/pdf-printer.ppd")
  lpadmin -p kestrova-pdf -E -v "file://$folder/pdf/kestrova-pdf.pdf" "${ppd[@]}" 2>/dev/null
  lpadmin -p kestrova-refuse -E -v file:///dev/null "${ppd[@]}" 2>/dev/null
  cupsreject kestrova-refuse
  lpadmin -p kestrova-off -E -v file:///dev/null "${ppd[@]}" 2>/dev/null
  cupsdisable kestrova-off
  lpadmin -p kestrova-named-sizes -E -v file:///dev/null -P "$folder/named-sizes.ppd" 2>/dev/null
  # cups-pdf itself runs as root only; it writes into the job owner's ~/PDF, as its
  # system-wide /etc/cups/cups-pdf.conf says, after a round through PostScript.
  if [ "$(id -u)" -eq 0 ] && [ -x /usr/lib/cups/backend/cups-pdf ]; then
    lpadmin -p kestrova-cups-pdf -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
    echo "$(getent passwd "$(id -un)" | cut -d: -f6)/PDF" >"$folder/cups-pdf-folder"
  fi
}

case "$action" in
start)
  rm -rf "$folder"
  mkdir -p "$folder"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,pdf}
  config
  if [ "$(id -u)" -eq 0 ]; then
    chown -R lp:lp "$folder"/{spool,cache,state,log,pdf}
    chown root:lp "$folder/etc" "$folder/etc/ppd" "$folder/etc/ssl"
  fi
  chmod 755 "$folder"
  /usr/sbin/cupsd -f -c "$folder/etc/cupsd.conf" -s "$folder/etc/cups-files.conf" >"$folder/cupsd.out" 2>&1 &
  echo $! >"$folder/cupsd.run"
  wait_for_socket
  add_queues
  ;;
stop)
  if [ -f "$folder/cupsd.run" ]; then
    pid=$(cat "$folder/cupsd.run")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$folder"
  ;;
*)
  echo "usage: $0 start|stop FOLDER" >&2
  exit 2
  ;;
esac
