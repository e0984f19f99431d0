// An emulated lgpio call as the trace writes it: the call with its arguments, the bytes
// it moved, and its result.
#include <cstdio>
#include <string>

#include "epd_sim.h"
#include "lgpio.h"

namespace {

// Two uppercase hex digits per byte, with single spaces between: 0x12 and 0x0A give "[12 0A]", and
// no bytes give "[]".
std::string bytes_text(const epd_sim::EventBytes &bytes)
{
    std::string text = "[";
    // Room for the longest piece: a space, two digits and the terminating null.
    char hex[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", bytes[i]);
        text += hex;
    }
    return text + "]";
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// "%f" always writes six decimals, so 0.5 reads "0.500000"; text beyond 63 characters is cut, not
// overrun.
std::string real_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

std::string epd_sim::Event::str() const
{
    // An event recorded with fewer arguments than its call takes prints "?" in their place, since
    // the lists' operator[] does not check its index.
    auto arg = [this](std::size_t i) { return i < args.size() ? std::to_string(args[i]) : "?"; };
    auto real = [this](std::size_t i) { return i < reals.size() ? real_text(reals[i]) : "?"; };
    const std::string b = bytes_text(bytes);
    std::string call;
    // No default case, so a compiler that warns about unhandled enumerators points at a Kind added
    // without its text; at run time such a call would print only its result.
    switch (kind) {
    case Kind::ChipOpen: call = "lgGpiochipOpen(" + arg(0) + ")"; break;
    case Kind::ChipClose: call = "lgGpiochipClose(" + arg(0) + ")"; break;
    case Kind::ChipInfo: call = "lgGpioGetChipInfo(" + arg(0) + ")"; break;
    case Kind::ClaimInput:
        call = "lgGpioClaimInput(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")";
        break;
    case Kind::ClaimOutput:
        call = "lgGpioClaimOutput(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ", " + arg(3) + ")";
        break;
    case Kind::Free: call = "lgGpioFree(" + arg(0) + ", " + arg(1) + ")"; break;
    case Kind::Read: call = "lgGpioRead(" + arg(0) + ", " + arg(1) + ")"; break;
    case Kind::Write:
        call = "lgGpioWrite(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")";
        break;
    case Kind::TxPwm:
        // The two lists interleave here: handle and line, then frequency and duty from reals, then
        // the last two integers.
        call = "lgTxPwm(" + arg(0) + ", " + arg(1) + ", " + real(0) + ", " + real(1) + ", " +
               arg(2) + ", " + arg(3) + ")";
        break;
    case Kind::SpiOpen:
        call = "lgSpiOpen(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ", " + arg(3) + ")";
        break;
    case Kind::SpiClose: call = "lgSpiClose(" + arg(0) + ")"; break;
    // The bytes stand where the C call passes its buffer pointer; the count after them is the
    // recorded argument, not the length of the list.
    case Kind::SpiRead: call = "lgSpiRead(" + arg(0) + ", " + b + ", " + arg(1) + ")"; break;
    case Kind::SpiWrite: call = "lgSpiWrite(" + arg(0) + ", " + b + ", " + arg(1) + ")"; break;
    case Kind::SpiXfer: call = "lgSpiXfer(" + arg(0) + ", " + b + ", " + arg(1) + ")"; break;
    case Kind::I2cOpen:
        call = "lgI2cOpen(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")";
        break;
    case Kind::I2cClose: call = "lgI2cClose(" + arg(0) + ")"; break;
    case Kind::SerialOpen:
        call = "lgSerialOpen(" + quoted(text) + ", " + arg(0) + ", " + arg(1) + ")";
        break;
    case Kind::SerialClose: call = "lgSerialClose(" + arg(0) + ")"; break;
    case Kind::SerialReadByte: call = "lgSerialReadByte(" + arg(0) + ")"; break;
    case Kind::SerialWriteByte:
        call = "lgSerialWriteByte(" + arg(0) + ", " + arg(1) + ")";
        break;
    case Kind::SerialRead:
        call = "lgSerialRead(" + arg(0) + ", " + b + ", " + arg(1) + ")";
        break;
    case Kind::SerialWrite:
        call = "lgSerialWrite(" + arg(0) + ", " + b + ", " + arg(1) + ")";
        break;
    // Returns at once because lguSleep is void: its line carries no " = result".
    case Kind::Sleep: return "lguSleep(" + real(0) + ")";
    }
    call += " = " + std::to_string(result);
    // The text is added only when the call succeeded.
    if (kind == Kind::ChipInfo && result == LG_OKAY) call += " " + text;
    // A level of -1 means none was recorded and adds nothing. One command byte written with the
    // line low reads "lgSpiWrite(0, [12], 1) = 1 dc=0".
    if ((kind == Kind::SpiWrite || kind == Kind::SpiXfer) && dc >= 0) {
        call += " dc=" + std::to_string(dc);
    }
    return call;
}
