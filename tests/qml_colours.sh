#!/usr/bin/env bash
# Every colour of the QML comes from Theme.qml. Fails on a colour written anywhere else:
#  - a hex colour string: "#rgb", "#rrggbb", "#aarrggbb";
#  - a colour made in place: Qt.rgba(, Qt.rgb(, Qt.hsla(, Qt.hsva(, Qt.hsl(, Qt.hsv(, Qt.color(;
#  - a colour name ("white", "black", ...) given to a colour property (color, border.color,
#    strokeColor, ..., palette.*, `property color x`).
# "transparent" stays allowed: it is no colour, only the absence of one.
# Comments are skipped. First the rule checks itself on known lines, then it scans the folder.
# usage: qml_colours.sh APP_DIR
set -uo pipefail

names='aliceblue|antiquewhite|aqua|aquamarine|azure|beige|bisque|black|blanchedalmond|blue|blueviolet|brown|burlywood|cadetblue|chartreuse|chocolate|coral|cornflowerblue|cornsilk|crimson|cyan|darkblue|darkcyan|darkgoldenrod|darkgray|darkgreen|darkgrey|darkkhaki|darkmagenta|darkolivegreen|darkorange|darkorchid|darkred|darksalmon|darkseagreen|darkslateblue|darkslategray|darkslategrey|darkturquoise|darkviolet|deeppink|deepskyblue|dimgray|dimgrey|dodgerblue|firebrick|floralwhite|forestgreen|fuchsia|gainsboro|ghostwhite|gold|goldenrod|gray|grey|green|greenyellow|honeydew|hotpink|indianred|indigo|ivory|khaki|lavender|lavenderblush|lawngreen|lemonchiffon|lightblue|lightcoral|lightcyan|lightgoldenrodyellow|lightgray|lightgreen|lightgrey|lightpink|lightsalmon|lightseagreen|lightskyblue|lightslategray|lightslategrey|lightsteelblue|lightyellow|lime|limegreen|linen|magenta|maroon|mediumaquamarine|mediumblue|mediumorchid|mediumpurple|mediumseagreen|mediumslateblue|mediumspringgreen|mediumturquoise|mediumvioletred|midnightblue|mintcream|mistyrose|moccasin|navajowhite|navy|oldlace|olive|olivedrab|orange|orangered|orchid|palegoldenrod|palegreen|paleturquoise|palevioletred|papayawhip|peachpuff|peru|pink|plum|powderblue|purple|red|rosybrown|royalblue|saddlebrown|salmon|sandybrown|seagreen|seashell|sienna|silver|skyblue|slateblue|slategray|slategrey|snow|springgreen|steelblue|tan|teal|thistle|tomato|turquoise|violet|wheat|white|whitesmoke|yellow|yellowgreen'
hex="[\"']#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})[\"']"
made='\bQt\.(rgba|rgb|hsla|hsva|hsl|hsv|color)\s*\('
named="(\b[A-Za-z0-9_.]*[cC]olor|\bpalette\.[A-Za-z]+|\bproperty\s+color\s+[A-Za-z_][A-Za-z0-9_]*)\s*:.*[\"'](${names})[\"']"
rule="(${hex})|(${made})|(${named})"

# Lines of stdin that break the rule, comments dropped.
offending() {
  sed -E 's#(^|[[:space:]])//.*$##' | grep -P -i "$rule"
}
# file:line:text of every offending line of the QML under a folder, Theme.qml left out.
scan() {
  grep -rn --include='*.qml' '' "$1" | grep -v '/Theme\.qml:' |
    awk -F: '{ p=$1":"$2":"; t=substr($0, length(p)+1); sub(/(^|[ \t])\/\/.*$/, "", t); print p t }' |
    grep -P -i "$rule"
}

# The rule on lines whose verdict is known.
bad=(
  'color: "#2FE6AF"'
  'GradientStop { position: 0; color: "#0598D6" }'
  'color: "#802FE6AF"'
  "color: '#fff'"
  'color: Qt.rgba(0, 0, 0, 0.5)'
  'border.color: hovered ? Qt.hsla(0.5, 1, 1, 1) : Theme.divider'
  'color: "white"'
  'placeholderTextColor: "Black"'
  'Text { text: name; color: "white"; font.pixelSize: 12 }'
  'palette.dark: "white"'
  'property color backdrop: "black"'
  'readonly property var stops: ["#FF4A4A", "#2A1518"]'
)
good=(
  'color: Theme.accent'
  'color: "transparent"'
  'border.color: hovered ? Theme.accent : "transparent"'
  'text: "white"'
  'source: "qrc:/assets/icons/close.svg"'
  'color: Theme.textPrimary // was "#FFFFFF"'
  'objectName: "#tag"'
  'text: "#1 of 20"'
)
failed=0
for line in "${bad[@]}"; do
  [ -n "$(printf '%s\n' "$line" | offending)" ] || { echo "rule misses: $line"; failed=1; }
done
for line in "${good[@]}"; do
  [ -z "$(printf '%s\n' "$line" | offending)" ] || { echo "rule flags: $line"; failed=1; }
done
[ "$failed" = 0 ] || { echo "qml_colours: the rule itself is wrong"; exit 1; }

dir="${1:?usage: qml_colours.sh APP_DIR}"
found="$(scan "$dir")"
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "qml_colours: $(printf '%s\n' "$found" | wc -l) colour literals outside Theme.qml (name them in Theme.qml by their role)"
  exit 1
fi
echo "qml_colours: no colour literal outside Theme.qml"
