#!/usr/bin/env bash
# Writes the level-instance fuzz target's widget seeds into
# fuzz/seeds/levelinstances/: a screen proxy and widgets with every widget
# key, bad colours, empty texts and a text led by the 0xFF byte of 16-bit
# text (which no text editor keeps as typed, hence this script).
set -euo pipefail
out=$(dirname "$0")/levelinstances
mkdir -p "$out"

cat >"$out/widget_keys.ati" <<'ATI'
*Actor = "$/Types/ScreenProxy.atr" { *Pos = { 0.0, 0.0, 0.0 } *Scale = { 64.0, 48.0, 1.0 } }
*Actor = "$/Types/Widget.atr"
{
	*name = "Panel"
	*Pos = { 0.0, 0.0, 0.0 }
	*Scale = { 50.0, 40.0, 1.0 }
	*w_sp = 3 *w_wc = 5 *w_bc = 3158064 *w_ba = 0.5 *w_fn = "$/Fonts/None.fnt"
	*Actor = "$/Types/Widget.atr"
	{
		*name = "Row"
		*w_t = "Line one\nline two &eacute;" *w_bm = "$/Textures/None.tga"
		*w_xl = 1 *w_yl = 3 *w_fx = 1.5 *w_fy = 0.5 *w_sp = 125 *w_wc = 255
		*w_dx = 2.0 *w_dy = 2.0 *w_u1 = 0.25 *w_v1 = 0.25 *w_u2 = 0.75 *w_v2 = 0.75
		*w_tf = "$/Text/None.txm" *w_tn = 3 *w_hf = "$/History/None.hst" *w_hi = 2
		*w_fc = 16711680 *w_xc = 65280 *w_dc = 255 *w_bc = 8421504 *w_ba = 1.0
		*w_sb = 1 *w_sm = "%1" *w_sf = "$/History/None.hst" *w_si = 4 *w_cv = 1
		*w_sb = 2 *w_sm = "%2"
	}
}
ATI

cat >"$out/widget_bad_colours.ati" <<'ATI'
*Actor = "$/Types/Widget.atr"
{
	*w_t = "colours" *w_fc = -1 *w_xc = 4294967295 *w_dc = 99999999999 *w_bc = -16777216
	*w_ba = 1.5 *w_ba = -3.0 *w_ba = 1e30 *w_fx = 0.005 *w_fy = -2.0 *w_xl = -7 *w_yl = 99
	*w_sm = "no substitution yet" *w_sb = 0 *w_si = 7
}
ATI

cat >"$out/widget_empty_texts.ati" <<'ATI'
*Actor = "$/Types/Widget.atr" { *w_t = "" *w_bm = "" *w_tf = "" *w_tn = 0 *w_hf = "" }
*Actor = "$/Types/Widget.atr" { *w_t = "\" *Actor = "$/Types/Widget.atr" { *w_t = "\n\n" *w_yl = 1 } }
ATI

{
	printf '*Actor = "$/Types/Widget.atr" { *w_t = "\xffA\x01B\x01" *w_xl = 3 }\n'
	printf '*Actor = "$/Types/Widget.atr" { *w_t = "\xff" *w_yl = 3 }\n'
	printf '*Actor = "$/Types/Widget.atr" { *w_t = "\xff\\n\xff" *w_xl = 1 *w_yl = 1 }\n'
} >"$out/widget_wide_texts.ati"

# The compiled reader's way in: the compiled prefix before an instance file.
{
	printf '\001ati'
	cat "$out/widget_keys.ati"
} >"$out/widget_keys_compiled.ati"
