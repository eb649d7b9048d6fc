#!/usr/bin/env bash
# Writes one PNG that shows, per region, the shared screen furniture and the
# main pictures of the screens, each labelled with its file name.
#   tools/artwork/contact_sheet.sh <build dir> <out.png>
set -euo pipefail
build=${1:?usage: contact_sheet.sh <build dir> <out.png>}
out=${2:?usage: contact_sheet.sh <build dir> <out.png>}
res=$build/resources
fonts=$(dirname "$0")/fonts.py
label_font=$(python3 "$fonts" file sans)
title_font=$(python3 "$fonts" file sans-bold)
pics=(
  "Globals/BG_Timer.jpg" "newMainMenu/bg.jpg" "ErrorScreen/error.png"
  "Globals/LOGO Zelvo TOP.png" "Globals/back_btn_black.png" "Globals/BTN_BACK_OFF.png" "Globals/FOOTER.png"
  "newMainMenu/LOGO Zelvo.png" "newMainMenu/zqv_logo.png" "newMainMenu/facebook_btn.png"
  "newMainMenu/btn_highscores.png" "newMainMenu/btn_play.png" "newMainMenu/btn_instructions.png"
  "newMainMenu/btn_T_n_C.png" "newMainMenu/settings_icon.png" "LoginScreen/play_as_off.jpg"
  "newMainMenu/tabs.png" "newMainMenu/done.jpg" "newMainMenu/log_off.png" "newMainMenu/disconnectfrom facebook.png"
  "QuestionScreen/OP1_OFF.png" "QuestionScreen/OP2_ON.png" "QuestionScreen/OP3_N.png"
  "WaitingScreen/SHAPE_TIMER.png" "WaitingScreen/READY.jpg" "WaitingScreen/SET.jpg" "WaitingScreen/GO.jpg"
  "syncGame/sync_Game_Text.png" "syncGame/1.png" "syncGame/2.png" "syncGame/3.png" "syncGame/4.png"
  "WaitForResultsScreen/starFish.png" "WaitForResultsScreen/waitingQuestionHeader.png"
  "WaitForResultsScreen/uThinkRight.png" "PleaseWait/please_wait.png" "PleaseWait/flamingoLeft.png"
  "ResultsScreen/CORRECT/correct.png" "ResultsScreen/WRONG/wrong.png" "ResultsScreen/TIMESUP/outOfTime.png"
  "GameEndScreen/GAMEOVER.png" "GameEndScreen/vorello-scorers.png" "closedDoors/closed.png"
  "HighScoresScreen/HIGHSCORE.png" "InstructionsScreen/1.png" "InstructionsScreen/2.png"
  "Globals/advertising-popup.png"
)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rows=()
for region in IL AR BR MX; do
  files=()
  for p in "${pics[@]}"; do
    [ -f "$res/$region/pics/$p" ] && files+=("$res/$region/pics/$p")
  done
  [ ${#files[@]} -eq 0 ] && continue
  montage -font "$label_font" -pointsize 11 -label '%f' "${files[@]}" -background '#8A8494' \
    -tile 12x -geometry 150x150+6+6 "$tmp/$region.png"
  convert -background '#26133F' -fill white -font "$title_font" -pointsize 28 label:" $region " \
    "$tmp/$region.png" -gravity west -append +repage "$tmp/$region.png"
  rows+=("$tmp/$region.png")
done
[ ${#rows[@]} -gt 0 ] || { echo "contact_sheet.sh: no pictures under $res" >&2; exit 1; }
convert "${rows[@]}" -background '#26133F' -append +repage "$out"
echo "$out"
