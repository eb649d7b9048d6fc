#!/usr/bin/env python3
"""Draws every picture and sound effect of the app and its packages.

Pictures are drawn with ImageMagick's convert (text through its pango coder,
which lays out Hebrew right to left), sounds are synthesised with sox. One
palette and one type family (Noto Sans, with its Hebrew face) for everything;
pango sees only the font files that fonts.py names.
Pictures without words are drawn once and copied into every region; pictures
with words are drawn in each region's language.

    generate.py --list      <dirs>   print every file that a run writes
    generate.py [--jobs N]  <dirs>   draw them

<dirs> are:
    --resources DIR     region staging folders: DIR/<REGION>/pics/...
    --debug-docs DIR    the debug copy: DIR/pics/... (default region), DIR/sounds/...
    --app-resources DIR the app's own resources: splash pictures, DIR/sounds/...

The sounds ship with the app, never in a downloaded package.

The sizes are the layout's: each picture is drawn at the size that the scale
factor of the screen showing it turns into the intended size on the 1080 by
1920 canvas (a button shown at scale 1.5 is drawn at two thirds of its
on-screen size).
"""

import argparse
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from xml.sax.saxutils import escape

import fonts

REGIONS = ["IL", "AR", "BR", "MX"]
DEFAULT_REGION = "IL"
FONT = fonts.FAMILY

# The palette.
INK = "#26133F"
PURPLE = "#B125DE"
PURPLE_D = "#7B1AA0"
CYAN = "#1EC8E6"
CYAN_D = "#1396AD"
YELLOW = "#FFC83C"
YELLOW_D = "#D99A12"
CORAL = "#FF5A78"
CORAL_D = "#C93A57"
GREEN = "#2ECC8F"
GREEN_D = "#1E9A6A"
PINK = "#FF8FB1"
PINK_D = "#F0648F"
FB_BLUE = "#1877F2"
FB_BLUE_D = "#0F55B3"
CREAM = "#FFF6E9"
LAVENDER = "#EEE2FA"
MIST = "#E3F6FB"
WHITE = "#FFFFFF"
GREY = "#D8D3E0"
GREY_D = "#A49DB1"

# ---------------------------------------------------------------- words

# Each text per region: IL Hebrew, AR Argentine Spanish, BR Portuguese,
# MX Mexican Spanish.
WORDS = {
    "brand": {"IL": "Quaverly", "AR": "Tonavox", "BR": "Tonavox", "MX": "Tonavox"},
    "facebook": {"IL": "התחברות עם פייסבוק", "AR": "Ingresá con Facebook",
                 "BR": "Entrar com Facebook", "MX": "Ingresa con Facebook"},
    "highscores": {"IL": "טבלת שיאים", "AR": "Mejores puntajes", "BR": "Ranking", "MX": "Mejores puntajes"},
    "play": {"IL": "שחקו עכשיו", "AR": "JUGAR", "BR": "JOGAR", "MX": "JUGAR"},
    "instructions": {"IL": "הוראות משחק", "AR": "INSTRUCCIONES", "BR": "INSTRUÇÕES", "MX": "INSTRUCCIONES"},
    "terms": {"IL": "תקנון", "AR": "TÉRMINOS Y CONDICIONES", "BR": "TERMOS E CONDIÇÕES",
              "MX": "TÉRMINOS Y CONDICIONES"},
    "cancel": {"IL": "ביטול", "AR": "Cancelar", "BR": "Cancelar", "MX": "Cancelar"},
    "done": {"IL": "סיום", "AR": "Listo", "BR": "Pronto", "MX": "Listo"},
    "disconnect": {"IL": "ניתוק מפייסבוק", "AR": "Desconectar Facebook",
                   "BR": "Desconectar do Facebook", "MX": "Desconectar Facebook"},
    "guest": {"IL": "שחקו כאורחים", "AR": "Jugar como invitado", "BR": "Jogar como anônimo",
              "MX": "Jugar como invitado"},
    "sync": {"IL": "לחצו על הסמל\nשרואים בטלוויזיה!", "AR": "¡Tocá el símbolo\nque ves en la tele!",
             "BR": "Toque no símbolo\nque aparece na TV!", "MX": "¡Toca el símbolo\nque ves en la tele!"},
    "READY": {"IL": "מוכנים?", "AR": "PREPARADOS", "BR": "PREPARAR", "MX": "EN SUS MARCAS"},
    "SET": {"IL": "היכון...", "AR": "LISTOS", "BR": "APONTAR", "MX": "LISTOS"},
    "GO": {"IL": "צא!", "AR": "¡YA!", "BR": "JÁ!", "MX": "¡FUERA!"},
    "answered": {"IL": "התשובה נקלטה!", "AR": "¡Respuesta enviada!", "BR": "Resposta enviada!",
                 "MX": "¡Respuesta enviada!"},
    "thinkRight": {"IL": "חושבים שצדקתם?", "AR": "¿Creés que acertaste?", "BR": "Será que você acertou?",
                   "MX": "¿Crees que acertaste?"},
    "pleaseWait": {"IL": "רק רגע...", "AR": "Esperá un momento...", "BR": "Aguarde um momento...",
                   "MX": "Espera un momento..."},
    "timesUp": {"IL": "נגמר הזמן!", "AR": "¡Se acabó el tiempo!", "BR": "O tempo acabou!",
                "MX": "¡Se acabó el tiempo!"},
    "correct": {"IL": "תשובה נכונה!", "AR": "¡Correcto!", "BR": "Resposta certa!", "MX": "¡Correcto!"},
    "wrong": {"IL": "תשובה שגויה", "AR": "¡Incorrecto!", "BR": "Resposta errada!", "MX": "¡Incorrecto!"},
    "gameOver": {"IL": "המשחק הסתיים", "AR": "FIN DEL JUEGO", "BR": "FIM DE JOGO", "MX": "FIN DEL JUEGO"},
    "tierTop": {"IL": "מדהים!", "AR": "¡GENIAL!", "BR": "SENSACIONAL!", "MX": "¡GENIAL!"},
    "tierTopSub": {"IL": "ידעתם כמעט הכול", "AR": "Acertaste casi todo", "BR": "Você acertou quase tudo",
                   "MX": "Acertaste casi todo"},
    "tierJunior": {"IL": "כל הכבוד!", "AR": "¡MUY BIEN!", "BR": "MUITO BEM!", "MX": "¡MUY BIEN!"},
    "tierJuniorSub": {"IL": "עוד קצת ואתם בפסגה", "AR": "Estuviste cerca de la cima",
                      "BR": "Você ficou perto do topo", "MX": "Estuviste cerca de la cima"},
    "tierLow": {"IL": "לא נורא!", "AR": "¡BUEN INTENTO!", "BR": "BOA TENTATIVA!", "MX": "¡BUEN INTENTO!"},
    "tierLowSub": {"IL": "בפעם הבאה תצליחו יותר", "AR": "La próxima te va a ir mejor",
                   "BR": "Na próxima você vai melhor", "MX": "La próxima te irá mejor"},
    "closed": {"IL": "סגור", "AR": "CERRADO", "BR": "FECHADO", "MX": "CERRADO"},
    "closedSub": {"IL": "נתראה בתוכנית הבאה", "AR": "¡Nos vemos en el próximo programa!",
                  "BR": "Até o próximo programa!", "MX": "¡Nos vemos en el próximo programa!"},
    "oops": {"IL": "אופס! משהו השתבש", "AR": "¡Ups! Algo salió mal", "BR": "Ops! Algo deu errado",
             "MX": "¡Ups! Algo salió mal"},
    "oopsSub": {"IL": "חזרו לתפריט ונסו שוב", "AR": "Volvé al menú e intentá de nuevo",
                "BR": "Volte ao menu e tente novamente", "MX": "Vuelve al menú e inténtalo de nuevo"},
    "friendsRanking": {"IL": "טבלת השיאים", "AR": "RANKING DE AMIGOS", "BR": "RANKING DOS AMIGOS",
                       "MX": "RANKING DE AMIGOS"},
    "adTitle": {"IL": "הפסקה קצרה", "AR": "Una pausa corta", "BR": "Uma pausa rápida", "MX": "Una pausa corta"},
    "adSub": {"IL": "מיד אחרי הפרסומת ממשיכים", "AR": "Después del anuncio seguimos",
              "BR": "Depois do anúncio a gente volta", "MX": "Después del anuncio seguimos"},
    "page1": {"IL": "צופים ומשחקים", "AR": "Mirá y jugá", "BR": "Assista e jogue", "MX": "Mira y juega"},
    "page1Sub": {"IL": "שחקו בזמן אמת יחד עם התוכנית בטלוויזיה",
                 "AR": "Jugá en vivo junto con el programa de TV",
                 "BR": "Jogue ao vivo junto com o programa na TV",
                 "MX": "Juega en vivo junto con el programa de TV"},
    "page2": {"IL": "עונים מהר", "AR": "Respondé rápido", "BR": "Responda rápido", "MX": "Responde rápido"},
    "page2Sub": {"IL": "בחרו אחת מארבע התשובות. ככל שתענו מהר יותר, תקבלו יותר נקודות",
                 "AR": "Elegí una de las cuatro respuestas. Cuanto más rápido, más puntos",
                 "BR": "Escolha uma das quatro respostas. Quanto mais rápido, mais pontos",
                 "MX": "Elige una de las cuatro respuestas. Cuanto más rápido, más puntos"},
    "page3": {"IL": "משחק הסנכרון", "AR": "Juego de sincronización", "BR": "Jogo de sincronia",
              "MX": "Juego de sincronización"},
    "page3Sub": {"IL": "לחצו על הסמל שמופיע בטלוויזיה וקבלו 50 נקודות בונוס",
                 "AR": "Tocá el símbolo que aparece en la tele y ganá 50 puntos extra",
                 "BR": "Toque no símbolo que aparece na TV e ganhe 50 pontos extras",
                 "MX": "Toca el símbolo que aparece en la tele y gana 50 puntos extra"},
    "page4": {"IL": "מתחרים בחברים", "AR": "Competí con amigos", "BR": "Desafie seus amigos",
              "MX": "Compite con amigos"},
    "page4Sub": {"IL": "התחברו עם פייסבוק כדי לזכות בפרסים ולהתחרות בחברים",
                 "AR": "Ingresá con Facebook para ganar premios y competir con tus amigos",
                 "BR": "Entre com o Facebook para ganhar prêmios e competir com seus amigos",
                 "MX": "Ingresa con Facebook para ganar premios y competir con tus amigos"},
}

# ---------------------------------------------------------------- drawing helpers


def canvas(w, h, bg="none"):
    return ["-size", f"{w}x{h}", f"xc:{bg}"]


def shapes(*prims, fill="none", stroke="none", width=1):
    args = ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width)]
    for p in prims:
        args += ["-draw", p]
    return args


def rrect(x0, y0, x1, y1, r):
    return f"roundrectangle {x0},{y0} {x1},{y1} {r},{r}"


def circle(cx, cy, r):
    return f"circle {cx},{cy} {cx + r},{cy}"


def poly(points):
    return "polygon " + " ".join(f"{x:.1f},{y:.1f}" for x, y in points)


def star_points(cx, cy, outer, inner, n=5, turn=-90):
    pts = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def gear_points(cx, cy, outer, inner, teeth=8):
    pts = []
    step = 360 / teeth
    for i in range(teeth):
        a0 = i * step
        for a, r in ((a0 - step * 0.18, outer), (a0 + step * 0.18, outer),
                     (a0 + step * 0.32, inner), (a0 + step * 0.68, inner)):
            pts.append((cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))))
    return pts


def text(words, pt, color, box_w, box_h, dx=0, dy=0, weight="bold", wrap=False, alpha=None):
    """Composites a line (or, with wrap, a paragraph) centred at (dx, dy)
    from the centre, shrunk to fit box_w by box_h when it is larger."""
    fade = f' alpha="{round(alpha * 100)}%"' if alpha is not None else ""
    markup = (f'<span font_family="{FONT}" weight="{weight}" size="{int(pt * 1024)}" '
              f'foreground="{color}"{fade}>{escape(words)}</span>')
    args = ["(", "-background", "none", "-density", "72", "-define", "pango:align=center"]
    # -size is a setting that outlives the canvas it made: pango takes it as
    # the wrap width, so it is set anew for every text.
    args += ["-size", f"{box_w}x"] if wrap else ["+size"]
    args += [f"pango:{markup}", "-trim", "+repage", "-resize", f"{box_w}x{box_h}>", ")"]
    return args + ["-gravity", "center", "-geometry", f"{dx:+d}{dy:+d}", "-composite", "+gravity"]


def button(w, h, face, lip, words, color, pt, radius=None, bg="none", lip_h=8):
    r = h // 2 - 2 if radius is None else radius
    return (canvas(w, h, bg)
            + shapes(rrect(0, lip_h, w - 1, h - 1, r), fill=lip)
            + shapes(rrect(0, 0, w - 1, h - 1 - lip_h, r), fill=face)
            + text(words, pt, color, w - 2 * max(r, 24), h - lip_h - 24, dy=-lip_h // 2))


def bubbles(w, h, seed, colours, count=14, alpha=0.18):
    # A fixed scatter of soft circles: a small linear congruential sequence
    # keeps every run identical.
    args = []
    x = seed
    for i in range(count):
        x = (x * 1103515245 + 12345) % 2 ** 31
        cx = x % w
        x = (x * 1103515245 + 12345) % 2 ** 31
        cy = x % h
        x = (x * 1103515245 + 12345) % 2 ** 31
        r = 40 + x % 170
        col = colours[i % len(colours)]
        args += shapes(circle(cx, cy, r), fill=rgba(col, alpha))
    return args


def rgba(hexcol, alpha):
    r, g, b = (int(hexcol[i:i + 2], 16) for i in (1, 3, 5))
    return f"rgba({r},{g},{b},{alpha})"


def notes(positions, pt, colour, alpha=0.16):
    args = []
    for i, (dx, dy) in enumerate(positions):
        args += text("♪" if i % 2 == 0 else "♫", pt, colour, 400, 400, dx=dx, dy=dy, weight="normal", alpha=alpha)
    return args


def background(w, h, top, bottom, seed, colours):
    return (["-size", f"{w}x{h}", f"gradient:{top}-{bottom}"] + bubbles(w, h, seed, colours)
            + notes([(-380, -700), (400, -420), (-300, 520), (360, 760)], 90, PURPLE))


def tile(w, h, face=WHITE, lip=GREY, r=36, lip_h=10, bg="none"):
    return (canvas(w, h, bg) + shapes(rrect(0, lip_h, w - 1, h - 1, r), fill=lip)
            + shapes(rrect(0, 0, w - 1, h - 1 - lip_h, r), fill=face))


def back_button(face, lip, mark):
    w, h = 150, 60
    return (canvas(w, h) + shapes(rrect(0, 6, w - 1, h - 1, 26), fill=lip)
            + shapes(rrect(0, 0, w - 1, h - 7, 26), fill=face)
            + ["-stroke", mark, "-strokewidth", "9", "-fill", "none",
               "-draw", "stroke-linecap round stroke-linejoin round line 48,27 102,27",
               "-draw", "stroke-linecap round stroke-linejoin round polyline 68,11 48,27 68,43"])


def brand_word(pt, colour, shadow):
    return (text("Zelvo", pt, shadow, 2000, 2000, dx=0, dy=8) + text("Zelvo", pt, colour, 2000, 2000))


# Symbols of the mini-game, drawn into a box of side s at (x, y).
def symbol(kind, x, y, s):
    c = s / 2
    if kind == 1:  # a rainbow triangle: six bands under a triangular cut
        bands = [CORAL, "#FF9A3C", YELLOW, GREEN, CYAN, PURPLE]
        band_h = s / len(bands)
        sub = ["(", "-size", f"{s}x{s}", "xc:none"]
        for i, col in enumerate(bands):
            sub += shapes(f"rectangle 0,{i * band_h:.0f} {s},{(i + 1) * band_h:.0f}", fill=col)
        sub += ["(", "-size", f"{s}x{s}", "xc:black"]
        sub += shapes(poly([(c, s * 0.04), (s * 0.98, s * 0.94), (s * 0.02, s * 0.94)]), fill="white")
        sub += [")", "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-compose", "Over", ")"]
        return sub + ["-geometry", f"+{x}+{y}", "-composite"]
    if kind == 2:  # an X
        m = s * 0.16
        return ["-stroke", CORAL, "-strokewidth", str(int(s * 0.2)), "-fill", "none",
                "-draw", f"stroke-linecap round line {x + m:.0f},{y + m:.0f} {x + s - m:.0f},{y + s - m:.0f}",
                "-draw", f"stroke-linecap round line {x + s - m:.0f},{y + m:.0f} {x + m:.0f},{y + s - m:.0f}",
                "-stroke", "none"]
    if kind == 3:  # a black triangle
        return shapes(poly([(x + c, y + s * 0.04), (x + s * 0.98, y + s * 0.94), (x + s * 0.02, y + s * 0.94)]),
                      fill=INK)
    return shapes(poly(star_points(x + c, y + c * 1.06, c * 0.98, c * 0.42)), fill=YELLOW, stroke=YELLOW_D,
                  width=max(2, s // 40))


def option_tile(i, look):
    face, lip = {1: (CORAL, CORAL_D), 2: (CYAN, CYAN_D), 3: (YELLOW, YELLOW_D), 4: (GREEN, GREEN_D)}[i]
    s = 350
    if look == "N":
        face, lip = GREY, GREY_D
    args = tile(s, s, face, lip, r=56, lip_h=16)
    if look == "ON":
        args += shapes(rrect(14, 14, s - 15, s - 31, 44), stroke=WHITE, width=14)
        args += shapes(rrect(2, 2, s - 3, s - 19, 54), stroke=INK, width=5)
    digit = WHITE if look != "N" else "#F3F0F7"
    args += text(str(i), 200, lip if look != "N" else GREY_D, 300, 300, dy=-2)
    args += text(str(i), 200, digit, 300, 300, dy=-10)
    return args


def flamingo():
    # Facing left; the right-hand walker is the mirror image.
    return (canvas(240, 360)
            + ["-stroke", PINK_D, "-strokewidth", "7", "-fill", "none",
               "-draw", "stroke-linecap round stroke-linejoin round polyline 128,225 118,290 132,350",
               "-draw", "stroke-linecap round stroke-linejoin round polyline 150,225 160,290 150,350 172,350"]
            + shapes(poly([(190, 170), (236, 150), (226, 205)]), fill=PINK_D)
            + shapes("ellipse 145,190 70,46 0,360", fill=PINK)
            + shapes("ellipse 158,184 44,26 0,360", fill=PINK_D)
            + ["-stroke", PINK, "-strokewidth", "20", "-fill", "none",
               "-draw", "stroke-linecap round bezier 92,185 40,140 100,95 70,52", "-stroke", "none"]
            + shapes(circle(68, 50, 24), fill=PINK)
            + shapes(poly([(50, 42), (14, 62), (22, 70), (48, 64)]), fill=INK)
            + shapes(poly([(50, 42), (24, 56), (46, 58)]), fill=WHITE)
            + shapes(circle(66, 44, 5), fill=INK))


def card(w, h, face, lip, r=48):
    return tile(w, h, face, lip, r=r, lip_h=14)


def ribbon(w, h, face, lip, words, colour, pt):
    return card(w, h, face, lip, r=h // 3) + text(words, pt, colour, w - 80, h - 50, dy=-7)


def check_mark(cx, cy, s, colour):
    return ["-stroke", colour, "-strokewidth", str(s // 5), "-fill", "none",
            "-draw", f"stroke-linecap round stroke-linejoin round polyline "
                     f"{cx - s // 2},{cy} {cx - s // 8},{cy + s * 3 // 8} {cx + s // 2},{cy - s * 3 // 8}",
            "-stroke", "none"]


def cross_mark(cx, cy, s, colour):
    h = s // 2
    return ["-stroke", colour, "-strokewidth", str(s // 5), "-fill", "none",
            "-draw", f"stroke-linecap round line {cx - h},{cy - h} {cx + h},{cy + h}",
            "-draw", f"stroke-linecap round line {cx + h},{cy - h} {cx - h},{cy + h}", "-stroke", "none"]


def clock_face(cx, cy, r):
    return (shapes(circle(cx, cy, r), fill=WHITE, stroke=INK, width=10)
            + ["-stroke", INK, "-strokewidth", "10", "-fill", "none",
               "-draw", f"stroke-linecap round stroke-linejoin round polyline {cx},{cy - r * 0.6:.0f} {cx},{cy} {cx + r * 0.45:.0f},{cy}",
               "-stroke", "none"])


def tv(cx, cy):
    return (shapes(rrect(cx - 200, cy - 130, cx + 200, cy + 140, 40), fill=INK)
            + shapes(rrect(cx - 175, cy - 108, cx + 175, cy + 115, 26), fill=CYAN)
            + ["-stroke", INK, "-strokewidth", "12", "-draw", "stroke-linecap round line "
               f"{cx - 20},{cy - 130} {cx - 80},{cy - 200}", "-draw",
               f"stroke-linecap round line {cx + 20},{cy - 130} {cx + 80},{cy - 200}", "-stroke", "none"]
            + text("♫", 150, WHITE, 300, 200, dx=cx - 320, dy=cy - 450, weight="normal"))


def trophy(cx, cy):
    return (["-stroke", YELLOW_D, "-strokewidth", "18", "-fill", "none",
             "-draw", f"ellipse {cx - 110},{cy - 90} 50,60 90,270",
             "-draw", f"ellipse {cx + 110},{cy - 90} 50,60 270,90", "-stroke", "none"]
            + shapes(poly([(cx - 120, cy - 170), (cx + 120, cy - 170), (cx + 90, cy - 10), (cx + 30, cy + 40),
                           (cx - 30, cy + 40), (cx - 90, cy - 10)]), fill=YELLOW)
            + shapes(f"rectangle {cx - 22},{cy + 40} {cx + 22},{cy + 110}", fill=YELLOW_D)
            + shapes(rrect(cx - 100, cy + 110, cx + 100, cy + 160, 14), fill=INK)
            + shapes(poly(star_points(cx, cy - 90, 48, 20)), fill=WHITE))


def stars(count, cx, cy):
    args = []
    for k, dx in enumerate((-150, 0, 150)):
        lit = k < count
        r = 70 if k == 1 else 58
        dy = -16 if k == 1 else 0
        args += shapes(poly(star_points(cx + dx, cy + dy, r, r * 0.45)),
                       fill=YELLOW if lit else GREY, stroke=YELLOW_D if lit else GREY_D, width=5)
    return args


def instruction_page(n, w):
    W, H = 640, 900
    args = card(W, H, WHITE, GREY, r=56)
    cx, cy = W // 2, 260
    if n == 1:
        args += tv(cx, cy)
    elif n == 2:
        for i in range(1, 5):
            face, lip = {1: (CORAL, CORAL_D), 2: (CYAN, CYAN_D), 3: (YELLOW, YELLOW_D), 4: (GREEN, GREEN_D)}[i]
            x = cx - 170 + ((i - 1) % 2) * 180
            y = cy - 170 + ((i - 1) // 2) * 180
            args += shapes(rrect(x, y + 8, x + 160, y + 160, 26), fill=lip)
            args += shapes(rrect(x, y, x + 160, y + 152, 26), fill=face)
            args += text(str(i), 90, WHITE, 140, 140, dx=x + 80 - W // 2, dy=y + 76 - H // 2)
    elif n == 3:
        for k in range(1, 5):
            x = cx - 190 + ((k - 1) % 2) * 210
            y = cy - 190 + ((k - 1) // 2) * 210
            args += shapes(rrect(x - 10, y - 10, x + 180, y + 180, 28), fill=LAVENDER)
            args += symbol(k, x + 10, y + 10, 150)
    else:
        args += trophy(cx, cy + 30)
    args += text(w[f"page{n}"], 54, PURPLE, W - 80, 90, dy=560 - H // 2)
    args += text(w[f"page{n}Sub"], 36, INK, W - 110, 200, dy=720 - H // 2, weight="normal", wrap=True)
    return args


# ---------------------------------------------------------------- the pictures

# (path, where, draw) with where "app" (the app's resources), "common" (every
# region, no words) or "region" (one per region, words in its language);
# draw takes the region's words (None for the others) and gives convert's
# arguments before the output file.
PICTURES = []


def picture(path, where):
    def register(fn):
        PICTURES.append((path, where, fn))
        return fn
    return register


@picture("Launch@2x.png", "app")
def _(w):
    return (["-size", "1080x1920", f"gradient:{CREAM}-{LAVENDER}"] + bubbles(1080, 1920, 7, [PURPLE, CYAN, YELLOW])
            + notes([(-380, -720), (400, -520), (-330, 560), (380, 480)], 110, PURPLE))


@picture("LOGO_Zelvo.png", "app")
def _(w):
    return (canvas(700, 700) + shapes(circle(350, 364, 330), fill=PURPLE_D) + shapes(circle(350, 350, 330), fill=PURPLE)
            + shapes(circle(350, 350, 290), stroke=rgba(WHITE, 0.5), width=8)
            + brand_word(170, WHITE, PURPLE_D) + text("♪", 120, YELLOW, 200, 200, dx=190, dy=-170, weight="normal"))


@picture("spinner.png", "app")
def _(w):
    # A ring whose tail fades out behind its head.
    args = canvas(120, 120)
    for k in range(18):
        a0 = -90 + k * 15
        args += shapes(f"ellipse 60,60 46,46 {a0},{a0 + 15}", stroke=rgba(PURPLE, round(0.05 + 0.055 * k, 3)),
                       width=14)
    return args + shapes(circle(14, 60, 7), fill=PURPLE)


@picture("Globals/BG_Timer.jpg", "common")
def _(w):
    return background(1080, 1920, MIST, LAVENDER, 11, [CYAN, PURPLE, YELLOW])


@picture("Globals/BG_1.jpg", "common")
def _(w):
    return background(1080, 1920, "#E6FAF1", MIST, 23, [GREEN, CYAN, PURPLE])


@picture("Globals/BG_3.jpg", "common")
def _(w):
    return background(1080, 1920, CREAM, "#FFE6EC", 31, [CORAL, YELLOW, PURPLE])


@picture("Globals/LOGO Zelvo TOP.png", "common")
def _(w):
    return (canvas(384, 160) + shapes(rrect(0, 10, 383, 159, 70), fill=PURPLE_D)
            + shapes(rrect(0, 0, 383, 149, 70), fill=PURPLE) + brand_word(92, WHITE, PURPLE_D))


@picture("Globals/LOGO Zelvo_LOW.png", "common")
def _(w):
    return (canvas(1080, 480)
            + shapes("path 'M 0,120 C 270,20 540,220 810,110 S 1080,60 1080,60 L 1080,480 L 0,480 Z'", fill=PURPLE_D)
            + shapes("path 'M 0,150 C 270,50 540,250 810,140 S 1080,90 1080,90 L 1080,480 L 0,480 Z'", fill=PURPLE)
            + brand_word(200, WHITE, PURPLE_D))


@picture("Globals/back_btn_black.png", "common")
def _(w):
    return back_button(INK, "#000000", WHITE)


@picture("Globals/BTN_BACK_OFF.png", "common")
def _(w):
    return back_button(WHITE, GREY, INK)


@picture("Globals/BTN_BACK_ON.png", "common")
def _(w):
    return back_button(CYAN, CYAN_D, INK)


@picture("Globals/FOOTER.png", "region")
def _(w):
    return (canvas(540, 80) + shapes(rrect(0, 0, 539, 79, 39), fill=rgba(WHITE, 0.75))
            + text(f"♪  Zelvo {w['brand']}  ♪", 40, PURPLE, 480, 60))


@picture("Globals/advertising-popup.png", "region")
def _(w):
    return (card(600, 400, WHITE, GREY) + shapes(rrect(0, 0, 599, 150, 48), fill=PURPLE)
            + shapes("rectangle 0,100 599,150", fill=PURPLE)
            + text(w["adTitle"], 60, WHITE, 520, 100, dy=-125) + text(w["adSub"], 38, INK, 520, 160, dy=60,
                                                                      weight="normal", wrap=True))


@picture("newMainMenu/bg.jpg", "common")
def _(w):
    return background(1080, 1920, CREAM, LAVENDER, 5, [YELLOW, CORAL, PURPLE])


@picture("newMainMenu/LOGO Zelvo.png", "common")
def _(w):
    return canvas(600, 260) + brand_word(190, PURPLE, INK)


@picture("newMainMenu/zqv_logo.png", "region")
def _(w):
    return (canvas(640, 320) + shapes(rrect(20, 40, 620, 310, 60), fill=INK)
            + shapes(rrect(20, 20, 620, 290, 60), fill=YELLOW)
            + shapes(rrect(36, 36, 604, 274, 48), stroke=WHITE, width=6)
            + text(w["brand"], 130, INK, 520, 200, dy=-10) + text("♫", 90, PURPLE, 200, 200, dx=250, dy=-120,
                                                                   weight="normal"))


@picture("newMainMenu/settings_icon.png", "common")
def _(w):
    return (canvas(90, 90) + shapes(poly(gear_points(45, 45, 42, 32)), fill=INK)
            + shapes(circle(45, 45, 13), fill=CREAM))


@picture("newMainMenu/tabs.png", "common")
def _(w):
    # The settings panel: a purple head for the picture and the title, two
    # field slots (centres 710 and 850 of its 1000 units), buttons below.
    args = card(800, 1000, WHITE, GREY, r=56)
    args += shapes(rrect(0, 0, 799, 620, 56), fill=PURPLE) + shapes("rectangle 0,560 799,620", fill=PURPLE)
    for cy in (710, 850):
        args += shapes(rrect(50, cy - 50, 750, cy + 50, 24), fill=LAVENDER, stroke=GREY, width=3)
    args += text("☎", 54, GREY_D, 90, 90, dx=-300, dy=710 - 500, weight="normal")
    args += text("✉", 54, GREY_D, 90, 90, dx=-300, dy=850 - 500, weight="normal")
    return args


@picture("newMainMenu/profilePicBG.png", "common")
def _(w):
    return (canvas(430, 430) + shapes(circle(215, 222, 205), fill=PURPLE_D) + shapes(circle(215, 215, 205), fill=WHITE)
            + shapes(circle(215, 215, 180), fill=LAVENDER) + shapes(circle(215, 170, 62), fill=GREY)
            + shapes("ellipse 215,330 110,80 180,360", fill=GREY))


def mask(side):
    # Masks: white shows, black hides; a black border of at least 3 units.
    return (canvas(side, side, "black") + shapes(circle(side // 2, side // 2, side // 2 - 6), fill="white")
            + ["-colorspace", "Gray"])


@picture("newMainMenu/profile_image_mask.png", "common")
def _(w):
    return mask(216)


@picture("LoginScreen/play_as_off.jpg", "region")
def _(w):
    return (canvas(560, 100, CREAM) + shapes("rectangle 3,3 556,96", fill=WHITE, stroke=INK, width=6)
            + text(w["guest"], 42, INK, 500, 70))


@picture("syncGame/sync_Game_Text.png", "region")
def _(w):
    return ribbon(760, 200, WHITE, PURPLE_D, w["sync"], PURPLE, 52)


for _k in range(1, 5):
    picture(f"syncGame/{_k}.png", "common")(
        lambda w, k=_k: tile(240, 240, WHITE, GREY, r=40) + symbol(k, 36, 30, 168))

for _i in range(1, 5):
    for _look in ("N", "ON", "OFF"):
        picture(f"QuestionScreen/OP{_i}_{_look}.png", "common")(lambda w, i=_i, look=_look: option_tile(i, look))


@picture("QuestionScreen/timer_empty.png", "common")
def _(w):
    return canvas(850, 100) + shapes(rrect(4, 4, 845, 95, 44), stroke=INK, width=8)


@picture("QuestionScreen/timer_full.png", "common")
def _(w):
    # Left half empty, right half the full band: sliding it right drains the bar.
    return (canvas(1700, 50) + ["(", "-size", "50x850", f"gradient:{GREEN}-{YELLOW}", "-rotate", "-90", ")",
                                "-geometry", "+850+0", "-composite"])


@picture("WaitingScreen/SHAPE_TIMER.png", "common")
def _(w):
    return (canvas(560, 560) + shapes(circle(280, 292, 264), fill=YELLOW_D) + shapes(circle(280, 280, 264), fill=YELLOW)
            + shapes(circle(280, 280, 226), stroke=WHITE, width=14))


# Buttons and cards of one colour with one line of words: (path, width,
# height, face, lip, words, ink, type size, square corners).
BUTTONS = [
    ("newMainMenu/facebook_btn.png", 560, 100, FB_BLUE, FB_BLUE_D, "facebook", WHITE, 44, False),
    ("newMainMenu/btn_highscores.png", 560, 100, YELLOW, YELLOW_D, "highscores", INK, 44, False),
    ("newMainMenu/btn_play.png", 600, 96, PURPLE, PURPLE_D, "play", WHITE, 46, False),
    ("newMainMenu/btn_instructions.png", 600, 96, CYAN, CYAN_D, "instructions", INK, 42, False),
    ("newMainMenu/btn_T_n_C.png", 600, 96, WHITE, GREY_D, "terms", INK, 38, False),
    # The settings panel's bottom row: two square halves side by side.
    ("newMainMenu/log_off.png", 400, 120, GREY, GREY_D, "cancel", INK, 46, True),
    ("newMainMenu/done.jpg", 400, 120, GREEN, GREEN_D, "done", WHITE, 46, True),
    ("newMainMenu/disconnectfrom facebook.png", 800, 110, CORAL, CORAL_D, "disconnect", WHITE, 44, False),
    ("WaitingScreen/READY.jpg", 400, 140, CORAL, CORAL_D, "READY", WHITE, 76, True),
    ("WaitingScreen/SET.jpg", 400, 140, YELLOW, YELLOW_D, "SET", INK, 76, True),
    ("WaitingScreen/GO.jpg", 400, 140, GREEN, GREEN_D, "GO", WHITE, 76, True),
    ("PleaseWait/PLEASE_WAIT.jpg", 800, 200, PURPLE, PURPLE_D, "pleaseWait", WHITE, 80, True),
]


def button_picture(row):
    _, width, height, face, lip, key, ink, pt, square = row
    extra = {"radius": 0, "lip_h": 12, "bg": lip} if square else {}
    return lambda w: button(width, height, face, lip, w[key], ink, pt, **extra)


for _row in BUTTONS:
    picture(_row[0], "region")(button_picture(_row))


@picture("WaitForResultsScreen/starFish.png", "common")
def _(w):
    pts = star_points(180, 190, 165, 72)
    args = canvas(360, 360) + shapes("stroke-linejoin round " + poly([(x, y + 10) for x, y in pts]), fill=CORAL_D,
                                     stroke=CORAL_D, width=34)
    args += shapes("stroke-linejoin round " + poly(pts), fill=CORAL, stroke=CORAL, width=34)
    for x, y in star_points(180, 190, 95, 0)[::2]:
        args += shapes(circle(round(x), round(y), 9), fill=rgba(WHITE, 0.8))
    return args + shapes(circle(180, 190, 16), fill=rgba(WHITE, 0.8))


@picture("WaitForResultsScreen/waitingQuestionHeader.png", "region")
def _(w):
    return ribbon(640, 120, WHITE, PURPLE_D, w["answered"], PURPLE, 48)


@picture("WaitForResultsScreen/uThinkRight.png", "region")
def _(w):
    return canvas(640, 120) + text(w["thinkRight"], 52, INK, 600, 100)


@picture("PleaseWait/flamingoLeft.png", "common")
def _(w):
    return flamingo()


@picture("PleaseWait/flamingoRight.png", "common")
def _(w):
    return flamingo() + ["-flop"]


@picture("PleaseWait/please_wait.png", "region")
def _(w):
    return canvas(800, 200) + text(w["pleaseWait"], 84, PURPLE, 760, 170)


@picture("ResultsScreen/TIMESUP/outOfTime.png", "region")
def _(w):
    return card(600, 400, YELLOW, YELLOW_D) + clock_face(300, 135, 80) + text(w["timesUp"], 62, INK, 540, 110, dy=100)


@picture("ResultsScreen/CORRECT/correct.png", "region")
def _(w):
    return card(560, 360, GREEN, GREEN_D) + check_mark(280, 115, 130, WHITE) + text(w["correct"], 62, WHITE, 500, 100,
                                                                                   dy=90)


@picture("ResultsScreen/WRONG/wrong.png", "region")
def _(w):
    return card(560, 360, CORAL, CORAL_D) + cross_mark(280, 115, 110, WHITE) + text(w["wrong"], 62, WHITE, 500, 100,
                                                                                   dy=90)


@picture("GameEndScreen/GAMEOVER.png", "region")
def _(w):
    return ribbon(640, 200, PURPLE, PURPLE_D, w["gameOver"], WHITE, 80)


for _file, _n, _key in (("vorello-scorers", 3, "tierTop"), ("junior-scorers", 2, "tierJunior"),
                        ("low-scorers", 1, "tierLow")):
    picture(f"GameEndScreen/{_file}.png", "region")(
        lambda w, n=_n, key=_key: card(640, 400, WHITE, GREY) + stars(n, 320, 110)
        + text(w[key], 70, PURPLE, 580, 100, dy=40) + text(w[key + "Sub"], 38, INK, 580, 80, dy=125, weight="normal"))


@picture("closedDoors/closed.png", "region")
def _(w):
    return (canvas(480, 380) + ["-stroke", INK, "-strokewidth", "6", "-draw", "line 240,22 90,130",
                                "-draw", "line 240,22 390,130", "-stroke", "none"]
            + shapes(circle(240, 22, 14), fill=INK)
            + shapes(rrect(20, 122, 460, 376, 40), fill=YELLOW_D) + shapes(rrect(20, 110, 460, 362, 40), fill=YELLOW)
            + shapes(rrect(40, 130, 440, 342, 28), stroke=WHITE, width=6)
            + text(w["closed"], 96, INK, 380, 120, dy=25) + text(w["closedSub"], 30, INK, 380, 50, dy=115))


@picture("ErrorScreen/error.png", "region")
def _(w):
    return (["-size", "1080x1920", f"gradient:{CREAM}-#FFE3E8"] + bubbles(1080, 1920, 41, [CORAL, PURPLE])
            + shapes(circle(540, 716, 180), fill=CORAL_D) + shapes(circle(540, 700, 180), fill=CORAL)
            + text("!", 260, WHITE, 300, 300, dy=700 - 960)
            + text(w["oops"], 90, INK, 860, 130, dy=1010 - 960)
            + text(w["oopsSub"], 54, INK, 860, 100, dy=1130 - 960, weight="normal"))


@picture("HighScoresScreen/HIGHSCORE.png", "region")
def _(w):
    return ribbon(970, 200, PURPLE, PURPLE_D, w["friendsRanking"], WHITE, 78)


@picture("HighScoresScreen/profile_image_mask.png", "common")
def _(w):
    return mask(124)


for _page in range(1, 5):
    picture(f"InstructionsScreen/{_page}.png", "region")(lambda w, n=_page: instruction_page(n, w))


# ---------------------------------------------------------------- the sounds

def tone(out, seconds, *synth, gain=-6, fade=(0.005, 0.05)):
    return ["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", str(out), "synth", str(seconds), *synth,
            "gain", str(gain), "fade", "q", str(fade[0]), str(seconds), str(fade[1])]


# name -> list of parts, each a list of sox "synth" arguments with a length;
# the parts are played one after another.
SOUNDS = {
    "click": [(0.045, ["sine", "1900-900"], -8, (0.001, 0.03))],
    "question": [(0.11, ["pluck", "C5"], -6, (0.002, 0.05)), (0.11, ["pluck", "E5"], -6, (0.002, 0.05)),
                 (0.11, ["pluck", "G5"], -6, (0.002, 0.05)), (0.45, ["pluck", "C6"], -5, (0.002, 0.3))],
    "RockEnd": [(0.22, ["pluck", "E3"], -4, (0.002, 0.05)), (0.22, ["pluck", "G3"], -4, (0.002, 0.05)),
                (0.22, ["pluck", "A3"], -4, (0.002, 0.05)), (1.6, ["pluck", "E2"], -2, (0.002, 1.2))],
    "correctAnswer1": [(0.12, ["sine", "E6"], -9, (0.002, 0.06)), (0.3, ["sine", "B6"], -9, (0.002, 0.25))],
    "correctAnswer2": [(0.1, ["triangle", "C6"], -9, (0.002, 0.05)), (0.1, ["triangle", "E6"], -9, (0.002, 0.05)),
                       (0.3, ["triangle", "G6"], -9, (0.002, 0.25))],
    "wrongAnswer1": [(0.18, ["square", "A3"], -16, (0.002, 0.05)), (0.35, ["square", "F3"], -16, (0.002, 0.25))],
    "wrongAnswer2": [(0.45, ["sawtooth", "330-110"], -16, (0.002, 0.2))],
}
# The rock ending gets a little drive.
DRIVE = {"RockEnd": ["overdrive", "12", "reverb", "40"]}


def draw_sound(name, tmp, out, shown):
    parts = []
    for k, (seconds, synth, gain, fade) in enumerate(SOUNDS[name]):
        part = tmp / f"{name}_{k}.wav"
        run(tone(part, seconds, *synth, gain=gain, fade=fade), shown)
        parts.append(str(part))
    run(["sox", *parts, "-C", "128", "-t", "mp3", str(out), *DRIVE.get(name, [])], shown)


# ---------------------------------------------------------------- running

class DrawError(Exception):
    pass


def run(cmd, what):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        how = (f"was killed by {signal.Signals(-r.returncode).name}" if r.returncode < 0
               else f"exited with {r.returncode}")
        raise DrawError(f"drawing {what} failed: {cmd[0]} {how}\n{r.stderr.strip()}".rstrip())


def finish(path, out, args):
    """convert's command that draws args into out in the format of path."""
    if path.suffix == ".jpg":
        tail = ["-background", CREAM, "-flatten", "-alpha", "off", "-strip", "-quality", "90",
                "-sampling-factor", "4:2:0", f"JPEG:{out}"]
    elif "_mask" in path.name:
        tail = ["-strip", "-type", "Grayscale", "-depth", "8", f"PNG:{out}"]
    else:
        tail = ["-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{out}"]
    return ["convert", *args, *tail]


def partial(path):
    # Every file is written beside its place under this name, then renamed:
    # a run that is stopped leaves no half-written file under the real name.
    return path.with_name(f".{path.name}.{os.getpid()}.part")


def place(src, dests):
    """Moves src to dests[0] and copies it to the rest, each in one step."""
    for d in dests[1:]:
        d.parent.mkdir(parents=True, exist_ok=True)
        part = partial(d)
        shutil.copyfile(src, part)
        os.replace(part, d)
    dests[0].parent.mkdir(parents=True, exist_ok=True)
    os.replace(src, dests[0])


def targets(opts):
    """(kind, name, region, [output paths]) for every file that a run writes."""
    out = []
    res, debug, app = (Path(p) for p in (opts.resources, opts.debug_docs, opts.app_resources))
    for path, where, _ in PICTURES:
        if where == "app":
            out.append(("picture", path, None, [app / path]))
            continue
        for region in REGIONS:
            dests = [res / region / "pics" / path]
            if region == DEFAULT_REGION:
                dests.append(debug / "pics" / path)
            out.append(("picture", path, region, dests))
    for name in SOUNDS:
        rel = Path("sounds") / f"{name}.mp3"
        out.append(("sound", name, None, [app / rel, debug / rel]))
    return out


def drawing_env(tmp):
    """The environment of every drawing program.

    - fontconfig knows only the files of fonts.py, with a cache of its own
      that the first drawing fills before the others start.
    - One thread per convert: the pictures are drawn in parallel already, and
      a process per picture with a thread per core each swamps a loaded machine.
    - Pango's libraries stay loaded until convert exits. Pango hands font
      sorting to a thread of its own; at exit ImageMagick unloads its pango
      coder, and with it the code of that thread if it is still running (it
      is, now and then, on a busy machine), which crashes convert with
      SIGSEGV (reported as SIGABRT by ImageMagick's signal handler).
    """
    env = dict(os.environ)
    env.update(fonts.fontconfig_env(Path(tmp) / "fontconfig"))
    env["MAGICK_THREAD_LIMIT"] = "1"
    env["OMP_NUM_THREADS"] = "1"
    env["LD_PRELOAD"] = " ".join(filter(None, ["libpangoft2-1.0.so.0", env.get("LD_PRELOAD")]))
    return env


def generate(opts):
    draws = {path: (where, fn) for path, where, fn in PICTURES}
    jobs = []  # (kind, name for messages, what to draw, destinations)
    common = {}  # a picture without words: drawn once, copied to every region
    for kind, name, region, dests in targets(opts):
        if kind == "sound":
            jobs.append(("sound", f"sounds/{name}.mp3", name, dests))
            continue
        where, fn = draws[name]
        if where == "common":
            common.setdefault(name, []).extend(dests)
        else:
            words = {k: v[region] for k, v in WORDS.items()} if region else None
            shown = f"{region}/{name}" if region else name
            jobs.append(("picture", shown, finish(dests[0], partial(dests[0]), fn(words)), dests))
    for name, dests in common.items():
        jobs.append(("picture", name, finish(dests[0], partial(dests[0]), draws[name][1](None)), dests))

    # What a run that was killed left behind.
    for folder in {d.parent for job in jobs for d in job[3]}:
        for stale in folder.glob(".*.part"):
            stale.unlink()

    with tempfile.TemporaryDirectory(prefix="artwork-") as tmp:
        os.environ.update(drawing_env(tmp))

        def do(job):
            kind, shown, what, dests = job
            part = partial(dests[0])
            dests[0].parent.mkdir(parents=True, exist_ok=True)
            try:
                if kind == "sound":
                    draw_sound(what, Path(tmp), part, shown)
                else:
                    run(what, shown)
                place(part, dests)
            except DrawError as e:
                return str(e)
            finally:
                part.unlink(missing_ok=True)
            return None

        # The first picture with words fills fontconfig's cache alone.
        first = next(i for i, j in enumerate(jobs) if j[0] == "picture" and "pango:" in " ".join(j[2]))
        errors = [do(jobs[first])]
        with ThreadPoolExecutor(max_workers=opts.jobs) as pool:
            errors += pool.map(do, jobs[:first] + jobs[first + 1:])
    errors = [e for e in errors if e]
    if errors:
        raise DrawError("\n".join(errors) + f"\n{len(errors)} of {len(jobs)} files were not drawn")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    for d in ("--resources", "--debug-docs", "--app-resources"):
        ap.add_argument(d, required=True)
    opts = ap.parse_args(argv)
    if opts.list:
        for _, _, _, dests in targets(opts):
            for d in dests:
                print(d)
        return
    generate(opts)


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except (DrawError, FileNotFoundError) as e:
        sys.exit(f"generate.py: {e}")
