// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/MenuPictures.h"

#include <QImage>
#include <QRgb>

#include <array>
#include <string_view>

namespace menupictures {
namespace {

// A picture as text, one character per pixel: '.' is transparent, every other
// character names an ink of kInks.
using PixelMap = std::array<std::string_view, kSize>;

struct Ink {
    char key;
    QRgb colour;
};

// Every shape has a dark outline, so that it stands out on a light menu as
// well as on a highlighted item.
constexpr std::array kInks = {
    Ink{'K', qRgb(45, 45, 55)},     // outline of envelopes, window, tray, lens
    Ink{'W', qRgb(255, 255, 255)},  // paper, window body, glint
    Ink{'D', qRgb(10, 40, 110)},    // letter box: outline
    Ink{'L', qRgb(90, 150, 235)},   // letter box: lit lid
    Ink{'B', qRgb(30, 90, 200)},    // letter box: body, window title bar
    Ink{'S', qRgb(5, 10, 30)},      // letter box: slot
    Ink{'G', qRgb(60, 180, 50)},    // plus and tick
    Ink{'H', qRgb(20, 100, 20)},    // outline of plus and tick
    Ink{'R', qRgb(220, 35, 35)},    // cross and exit arrow
    Ink{'r', qRgb(130, 10, 10)},    // outline of the cross
    Ink{'N', qRgb(195, 125, 60)},   // door
    Ink{'n', qRgb(110, 60, 20)},    // door frame, magnifier handle
    Ink{'A', qRgb(165, 170, 180)},  // gear, lines of a letter, tray bar
    Ink{'a', qRgb(65, 70, 80)},     // outline of the gear
    Ink{'M', qRgb(185, 225, 250)},  // magnifier lens
    Ink{'Y', qRgb(245, 215, 130)},  // envelope
    Ink{'y', qRgb(205, 165, 75)},   // inside of an open envelope
    Ink{'O', qRgb(245, 145, 20)},   // tray arrow
    Ink{'o', qRgb(150, 75, 0)},     // outline of the tray arrow
};

constexpr char kClear = '.';
constexpr QRgb kTransparent = qRgba(0, 0, 0, 0);

// Exit: a door with a red arrow leading out.
constexpr PixelMap kExitMap = {
    "................",
    ".nnnnnnnnn......",
    ".nNNNNNNNn......",
    ".nNNNNNNNn......",
    ".nNNNNNNNn.R....",
    ".nNNNNNNNn.RR...",
    ".nNNNNNNNn.RRR..",
    ".nNNNNRRRRRRRRR.",
    ".nNNNNRRRRRRRRR.",
    ".nNNNNNNNn.RRR..",
    ".nNNNNNNNn.RR...",
    ".nNNNNNKNn.R....",
    ".nNNNNNNNn......",
    ".nNNNNNNNn......",
    ".nnnnnnnnn......",
    "................",
};

// Create a mailbox: the letter box with a green plus.
constexpr PixelMap kCreateMailMap = {
    "..........HHHH..",
    "..........HGGH..",
    "........HHHGGHHH",
    "........HGGGGGGH",
    "........HGGGGGGH",
    ".DDDDDDDHHHGGHHH",
    "DLLLLLLLLLHGGH..",
    "DDDDDDDDDDHHHH..",
    "DBBSSSSSSSBBD...",
    "DBBBBBBBBBBBD...",
    "DBWWWWWWWWWBD...",
    "DBWBWWWWWBWBD...",
    "DBWWBBWBBWWBD...",
    "DBWWWWBWWWWBD...",
    "DBBBBBBBBBBBD...",
    ".DDDDDDDDDDD....",
};

// Delete the mailbox: the letter box with a red cross.
constexpr PixelMap kDeleteMailMap = {
    "........rr...rr.",
    ".......rRRr.rRRr",
    ".......rRRRrRRRr",
    "........rRRRRRr.",
    ".........rRRRr..",
    ".DDDDDDDrRRRRRr.",
    "DLLLLLLrRRRrRRRr",
    "DDDDDDDrRRrDrRRr",
    "DBBSSSSSrrBBDrr.",
    "DBBBBBBBBBBBD...",
    "DBWWWWWWWWWBD...",
    "DBWBWWWWWBWBD...",
    "DBWWBBWBBWWBD...",
    "DBWWWWBWWWWBD...",
    "DBBBBBBBBBBBD...",
    ".DDDDDDDDDDD....",
};

// Check now: a magnifier over the letter box.
constexpr PixelMap kCheckNowMap = {
    ".........KKKK...",
    "........KMMMMK..",
    ".......KMWWMMMK.",
    ".......KMWMMMMK.",
    ".......KMMMMMMK.",
    ".DDDDDDKMMMMMMK.",
    "DLLLLLLLKMMMMK..",
    "DDDDDDDDDKKKKnn.",
    "DBBSSSSSSSBBDnnn",
    "DBBBBBBBBBBBD.nn",
    "DBWWWWWWWWWBD...",
    "DBWBWWWWWBWBD...",
    "DBWWBBWBBWWBD...",
    "DBWWWWBWWWWBD...",
    "DBBBBBBBBBBBD...",
    ".DDDDDDDDDDD....",
};

// Check all: the magnifier over two letter boxes.
constexpr PixelMap kCheckAllMap = {
    "......KKKK......",
    ".....KMMMMK.....",
    "....KMWWMMMK....",
    "....KMWMMMMK....",
    "....KMMMMMMK....",
    "....KMMMMMMK....",
    ".....KMMMMK.....",
    ".DDDDDKKKKnnDDD.",
    "DLLLLLLDLLnnnLLD",
    "DDDDDDDDDDDnnDDD",
    "DBSSSSSDBSSSSSBD",
    "DBBBBBBDBBBBBBBD",
    "DBWWWWWDBWWWWWBD",
    "DBWBWBWDBWBWBWBD",
    "DBWWBWWDBWWBWWBD",
    ".DDDDDDDDDDDDDD.",
};

// Mark as read: an open envelope with its letter out, and a tick.
constexpr PixelMap kReadLetterMap = {
    "................",
    "...KKKKKKKK.....",
    "...KWWWWWWK.....",
    "..KKWAAAAWKK....",
    "KKyKWWWWWWKyKK..",
    "KyyKWAAAAWKyyK..",
    "KKyKWWWWWWKyKK..",
    "KYKKWAAAAWKKYKH.",
    "KYYKWWWWWWKYYHGH",
    "KYYYKKKKKKYYHGGH",
    "KYYYYYYHYYYHGGGH",
    "KYYYYYHGHYHGGGH.",
    "KYYYYYHGGHGGGH..",
    "KKKKKKKHGGGGHK..",
    "........HGGH....",
    ".........HH.....",
};

// Mark all as read: two envelopes and a tick.
constexpr PixelMap kReadLetterAllMap = {
    "................",
    "...KKKKKKKKKKKK.",
    "...KKYYYYYYYYKK.",
    "...KYKYYYYYYKYK.",
    "...KYYKYYYYKYYK.",
    "KKKKKKKKKKKKYYK.",
    "KKYYYYYYYYKKYYK.",
    "KYKYYYYYYKYKYYH.",
    "KYYKYYYYKYYKKHGH",
    "KYYYKKKKYYYKHGGH",
    "KYYYYYYHYYYHGGGH",
    "KYYYYYHGHYHGGGH.",
    "KKKKKKHGGHGGGH..",
    ".......HGGGGH...",
    "........HGGH....",
    ".........HH.....",
};

// Mailbox settings: the letter box with a small gear.
constexpr PixelMap kOptionMailMap = {
    "..........aaa...",
    "........a.aAa.a.",
    ".......aAaaAaaAa",
    "........aAAAAAa.",
    ".......aaAAaAAaa",
    ".DDDDDDaAAaWaAAa",
    "DLLLLLLaaAAaAAaa",
    "DDDDDDDDaAAAAAa.",
    "DBBSSSSaAaaAaaAa",
    "DBBBBBBBaBaAa.a.",
    "DBWWWWWWWWaaa...",
    "DBWBWWWWWBWBD...",
    "DBWWBBWBBWWBD...",
    "DBWWWWBWWWWBD...",
    "DBBBBBBBBBBBD...",
    ".DDDDDDDDDDD....",
};

// Program settings: a gear.
constexpr PixelMap kGlobOptionsMap = {
    "................",
    "......aaaa......",
    "...aa.aAAa.aa...",
    "..aAAaaAAaaAAa..",
    "..aAAAAAAAAAAa..",
    "...aAAAaaAAAa...",
    ".aaaAAa..aAAaaa.",
    ".aAAAa....aAAAa.",
    ".aAAAa....aAAAa.",
    ".aaaAAa..aAAaaa.",
    "...aAAAaaAAAa...",
    "..aAAAAAAAAAAa..",
    "..aAAaaAAaaAAa..",
    "...aa.aAAa.aa...",
    "......aaaa......",
    "................",
};

// Show or hide the window: a window and an arrow down to the tray.
constexpr PixelMap kShowHideMap = {
    "................",
    "KKKKKKKKKKK.....",
    "KBBBBBBBBBK.....",
    "KBBBBBBBBBK.....",
    "KKKKKKKKKKooo...",
    "KWWWWWWWWoOOOo..",
    "KWWWWWWWWoOOOo..",
    "KWWWWWWWooOOOoo.",
    "KWWWWWWoOOOOOOOo",
    "KKKKKKKKoOOOOOo.",
    ".........oOOOo..",
    "..........oOo...",
    ".KKKKKKKKKKoKKK.",
    ".KAAAAAAAAKKKKK.",
    ".KKKKKKKKKKKKKK.",
    "................",
};

// In the order of enum Command.
constexpr std::array<const PixelMap *, kCommandCount> kMaps = {
    &kExitMap,       &kCreateMailMap,    &kDeleteMailMap, &kCheckNowMap,    &kCheckAllMap,
    &kReadLetterMap, &kReadLetterAllMap, &kOptionMailMap, &kGlobOptionsMap, &kShowHideMap,
};

constexpr const Ink *FindInk(char key)
{
    for (const Ink &ink : kInks) {
        if (ink.key == key)
            return &ink;
    }
    return nullptr;
}

// Every row is kSize wide and every character is transparent or an ink.
constexpr bool IsWellFormed(const PixelMap &map)
{
    for (std::string_view row : map) {
        if (row.size() != kSize)
            return false;
        for (char key : row) {
            if (key != kClear && FindInk(key) == nullptr)
                return false;
        }
    }
    return true;
}

constexpr bool AllWellFormed()
{
    for (const PixelMap *map : kMaps) {
        if (!IsWellFormed(*map))
            return false;
    }
    return true;
}

static_assert(AllWellFormed(), "a picture row has the wrong width or an unknown ink");

}  // namespace

QPixmap Picture(Command command)
{
    const int index = command;
    if (index < 0 || index >= kCommandCount)
        return QPixmap();
    const PixelMap &map = *kMaps[index];
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Ink *ink = FindInk(map[y][x]);
            image.setPixel(x, y, ink != nullptr ? ink->colour : kTransparent);
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace menupictures
