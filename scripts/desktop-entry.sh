# write_desktop_entry <program folder>: writes the desktop entry that starts
# the folder's VelClient, replacing the old one by rename. Used by the install
# step and carried inside a self-extracting installer. The entry starts it
# through "VelUpdate RECOVER", which first puts back the old files of an
# update cut short (a half-updated VelClient may not start at all) and needs
# no library of the program folder.
write_desktop_entry() {
  local folder="$1"
  # Exec quotes the program's path: inside the quotes \ " ` and $ take a
  # backslash, and % is doubled; then every value escapes its backslashes
  # once more as the entry's strings do.
  local exec_path="${folder//\\/\\\\}"
  exec_path="${exec_path//\"/\\\"}"
  exec_path="${exec_path//\`/\\\`}"
  exec_path="${exec_path//\$/\\\$}"
  exec_path="${exec_path//%/%%}"
  local apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
  mkdir -p "$apps" || return 1
  local entry="$apps/brenmora.desktop" new
  new="$(mktemp -d "$apps/.brenmora.XXXXXX")" || return 1
  cat > "$new/brenmora.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Version=1.0
Name=Brenmora
Name[zh_CN]=Brenmora
GenericName=Shop management
GenericName[zh_CN]=店铺管理
Comment=Sales, stock, customers and accounts of a shop
Comment[zh_CN]=销售、库存、客户与账目管理
Exec=$(desktop_string_value "\"$exec_path/VelUpdate\" RECOVER")
Path=$(desktop_string_value "$folder")
Icon=$(desktop_string_value "$folder/mainframe/skin/dialog/logo128.png")
Terminal=false
Categories=Office;Finance;
StartupNotify=true
DESKTOP
  if command -v desktop-file-validate > /dev/null && ! desktop-file-validate "$new/brenmora.desktop" >&2; then
    rm -rf "$new"
    return 1
  fi
  mv "$new/brenmora.desktop" "$entry" && rmdir "$new" && echo "$entry"
}
desktop_string_value() { local v="${1//\\/\\\\}"; printf '%s' "$v"; }
