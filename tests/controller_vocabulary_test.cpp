// The driver's names for the controller's commands and data values (epd_commands.h) held
// against the emulator's own knowledge of the controller (controller_commands.h). Each row
// says, in this file's words, what the emulator must make of one driver name, so a wrong
// byte on either side fails here. A name added to the driver needs its row added here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "controller_commands.h"
#include "epd_commands.h"
#include "epd_sim.h"
#include "support/panel_fixture.h"

namespace {

// The first test compares this with the emulator's data_bytes, so it must equal the marker the
// emulator's table holds for RAM writes.
constexpr int kAny = -1;  // a RAM write: as many data bytes as the host sends

// The driver's byte is the key: the record it finds in the emulator's table must carry this
// table's name and data count. A wrong byte that is still a known command is caught by its name,
// even where the counts agree, as for deep sleep mode and data entry mode, both 1.
TEST(ControllerVocabulary, EveryDriverCommandIsTheEmulatorsCommandOfThatName)
{
    const struct {
        EpdCommand driver;
        const char *name;
        int data_bytes;
    } rows[] = {
        {kDriverOutputControl, "driver output control", 3},
        {kDeepSleepMode, "deep sleep mode", 1},
        {kDataEntryMode, "data entry mode", 1},
        {kSoftwareReset, "software reset", 0},
        {kTemperatureSensor, "temperature sensor", 1},
        {kTemperatureRegister, "temperature register", 2},
        {kMasterActivation, "master activation", 0},
        {kDisplayUpdateControl1, "display update control 1", 2},
        {kDisplayUpdateControl2, "display update control 2", 1},
        {kWriteRamBlackWhite, "write RAM black/white", kAny},
        {kWriteRamRed, "write RAM red", kAny},
        {kBorderWaveform, "border waveform", 1},
        {kRamXWindow, "RAM X window", 2},
        {kRamYWindow, "RAM Y window", 4},
        {kRamXCounter, "RAM X counter", 1},
        {kRamYCounter, "RAM Y counter", 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const epd_sim::ControllerCommand *known =
            epd_sim::controller_command(static_cast<uint8_t>(row.driver));
        // The lookup gives null for an unknown byte, so this fatal check must come before the
        // record is read. It ends the test, and later rows then go unchecked.
        ASSERT_NE(known, nullptr) << "the emulator knows no command " << row.driver;
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(known->name, row.name);
        EXPECT_EQ(known->data_bytes, row.data_bytes);
    }
}

// The decoder's whole text is compared, so a row fixes the direction of X, the direction of Y and
// which counter steps first. A single-bit row shows what that bit changes: kEntryXIncrements turns
// X up and leaves Y down and X first.
TEST(ControllerVocabulary, EntryModesStepTheCountersTheirNamesSay)
{
    const struct {
        const char *driver_name;
        uint8_t value;
        const char *steps;
    } rows[] = {
        {"kXDecrementYDecrement", kXDecrementYDecrement, "X down, Y down, X first"},
        {"kXIncrementYDecrement", kXIncrementYDecrement, "X up, Y down, X first"},
        {"kXDecrementYIncrement", kXDecrementYIncrement, "X down, Y up, X first"},
        {"kXIncrementYIncrement", kXIncrementYIncrement, "X up, Y up, X first"},
        // Each bit alone, and all the bits the register keeps with nothing beside them.
        {"kEntryXIncrements", kEntryXIncrements, "X up, Y down, X first"},
        {"kEntryYIncrements", kEntryYIncrements, "X down, Y up, X first"},
        {"kEntryYFirst", kEntryYFirst, "X down, Y down, Y first"},
        {"kEntryModeBits", kEntryModeBits, "X up, Y up, Y first"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(epd_sim::describe_entry_mode(row.value), row.steps) << row.driver_name;
    }
    EXPECT_EQ(epd_sim::kEntryModeAfterReset, kXIncrementYIncrement)
        << "the driver calls kXIncrementYIncrement the controller's default";
}

// A value is checked twice: as the list of steps it starts, and as a whole by the name the trace
// gives it. The fast refresh, for instance, is the full one without its two load steps.
TEST(ControllerVocabulary, UpdateOptionsRunTheStepsTheirNamesSay)
{
    const struct {
        const char *driver_name;
        uint8_t value;
        const char *sequence;  // the trace's name; null for a single step's bit
        const char *steps;
    } rows[] = {
        {"kUpdateFull", kUpdateFull, "full refresh",
         "clock on, analog on, load temperature, load waveform, display, analog off, clock off"},
        {"kUpdateFast", kUpdateFast, "fast refresh",
         "clock on, analog on, display, analog off, clock off"},
        {"kUpdateBaseMap", kUpdateBaseMap, "base-map refresh",
         "clock on, analog on, load temperature, load waveform, display"},
        {"kUpdatePartial", kUpdatePartial, "partial refresh",
         "clock on, analog on, load temperature, load waveform, display, partial mode, "
         "analog off, clock off"},
        {"kLoadTemperatureAndWaveform", kLoadTemperatureAndWaveform,
         "load temperature and waveform", "clock on, load temperature, load waveform, clock off"},
        {"kLoadWaveform", kLoadWaveform, "load waveform", "clock on, load waveform, clock off"},
        {"kUpdateStepDisplay", kUpdateStepDisplay, nullptr, "display"},
        {"kUpdateStepPartialMode", kUpdateStepPartialMode, nullptr, "partial mode"},
        {"kUpdateStepLoadWaveform", kUpdateStepLoadWaveform, nullptr, "load waveform"},
        {"kUpdateStepLoadTemperature", kUpdateStepLoadTemperature, nullptr, "load temperature"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.driver_name);
        EXPECT_EQ(epd_sim::describe_update_option(row.value), row.steps);
        const char *sequence = epd_sim::update_sequence_name(row.value);
        // Null on either side means that the value has no sequence name, but a std::string cannot
        // be built from null. Both are mapped to the same text, so null matches null and a name on
        // one side alone fails readably.
        EXPECT_EQ(std::string(sequence ? sequence : "(none)"),
                  std::string(row.sequence ? row.sequence : "(none)"));
    }
}

using Decoder = std::string (*)(uint8_t);

TEST(ControllerVocabulary, CommandDataMeanWhatTheDriverSendsThemFor)
{
    const struct {
        const char *driver_name;
        uint8_t value;
        // Values travel with the decoder of their own register, because a byte reads differently
        // elsewhere: 0x81 is a hold at VCOM with a stray bit to describe_border, but an
        // undocumented choice to describe_temperature_sensor.
        Decoder decode;
        const char *meaning;
    } rows[] = {
        {"kEnterDeepSleep", kEnterDeepSleep, epd_sim::describe_deep_sleep,
         "deep sleep mode 1, RAM kept"},
        {"kInternalTemperatureSensor", kInternalTemperatureSensor,
         epd_sim::describe_temperature_sensor, "internal sensor"},
        // The border follows the refresh's waveform for a full refresh, and is held still
        // (at VCOM) while partial windows refresh.
        {"kBorderFullRefresh", kBorderFullRefresh, epd_sim::describe_border,
         "follows the waveform, LUT 1"},
        {"kBorderPartialRefresh", kBorderPartialRefresh, epd_sim::describe_border,
         "held at VCOM"},
        {"kUpdateRamAsWritten", kUpdateRamAsWritten, epd_sim::describe_ram_options,
         "black/white RAM as written, red RAM as written"},
        {"kSourceFromS8", kSourceFromS8, epd_sim::describe_source_select, "sources S8-S167"},
        {"kGateScanDefault", kGateScanDefault, epd_sim::describe_gate_scan,
         "first gate G0, gates in order, scanning up"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.decode(row.value), row.meaning) << row.driver_name;
    }
}

TEST(ControllerVocabulary, DeepSleepModeBitsAreTheBitsThatPutTheControllerToSleep)
{
    // One value per bit, 0x01 to 0x80, so a mask with a bit too many or too few fails at that
    // bit's number. Combined bits are left to the decoder rows of the next test, such as 0x03.
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t value = static_cast<uint8_t>(1u << bit);
        EXPECT_EQ(epd_sim::enters_deep_sleep(value), (kDeepSleepModeBits & value) != 0)
            << "bit " << bit;
    }
}

// The values next to the driver's, which a wrong byte would turn them into, read
// differently: otherwise a changed byte could pass the rows above.
TEST(ControllerVocabulary, DecodersTellNeighbouringValuesApart)
{
    // Stray bits must be reported, not dropped: 0x15 reads like kBorderFullRefresh but for its
    // note on bits 0x10. The wire test below depends on that wording.
    const struct {
        Decoder decode;
        uint8_t value;
        const char *meaning;
    } rows[] = {
        {epd_sim::describe_border, 0x01, "follows the waveform, LUT 1, VCOM where red"},
        {epd_sim::describe_border, 0x06, "follows the waveform, LUT 2"},
        {epd_sim::describe_border, 0x15, "follows the waveform, LUT 1; bits 0x10 unused"},
        {epd_sim::describe_border, 0x50, "held at a fixed level, VSH1"},
        {epd_sim::describe_border, 0x81, "held at VCOM; bits 0x01 unused"},
        {epd_sim::describe_border, 0xC0, "high impedance"},
        {epd_sim::describe_entry_mode, 0x0B, "X up, Y up, X first; bits 0x08 unused"},
        {epd_sim::describe_update_option, 0x00, "nothing"},
        {epd_sim::describe_update_option, 0xCF,
         "clock on, analog on, display, partial mode, analog off, clock off"},
        {epd_sim::describe_deep_sleep, 0x00, "normal mode"},
        {epd_sim::describe_deep_sleep, 0x03, "deep sleep mode 2, RAM not kept"},
        {epd_sim::describe_deep_sleep, 0x11, "deep sleep mode 1, RAM kept; bits 0x10 unused"},
        {epd_sim::describe_temperature_sensor, 0x48, "external sensor"},
        {epd_sim::describe_temperature_sensor, 0x81, "sensor choice 0x81 (not documented)"},
        {epd_sim::describe_ram_options, 0x48, "black/white RAM inverted, red RAM as all 0"},
        {epd_sim::describe_source_select, 0x00, "sources S0-S175"},
        {epd_sim::describe_source_select, 0x81, "sources S8-S167; bits 0x01 unused"},
        {epd_sim::describe_gate_scan, 0x07, "first gate G1, even gates then odd, scanning down"},
    };
    for (const auto &row : rows) {
        // The cast prints a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(row.decode(row.value), row.meaning) << "value " << int(row.value);
    }
    // The driver's set-ups ask for the glass's 250 gate lines, or all 296 of the RAM.
    EXPECT_EQ(epd_sim::gate_lines(0xF9, 0x00), 250);
    // The count is one more than the nine-bit number from the low byte and bit 0 of the high byte:
    // 0xF9 is 249 and gives 250, 0x0127 is 295 and gives 296. With the whole high byte, 0xFF and
    // 0x27 would give 65320.
    EXPECT_EQ(epd_sim::gate_lines(0x27, 0x01), 296);
    EXPECT_EQ(epd_sim::gate_lines(0x27, 0xFF), 296);  // only bit 0 of the high byte counts
}

// Everything the driver sends, as the wire carries it: every command is one the emulator
// knows, with the data count its table gives, and every data value the emulator decodes
// uses documented bits only. The protocol checker, which says the same of counts as the
// bytes arrive, finds nothing.
class ControllerVocabularyOnTheWire : public PanelTest {};

// The bytes come from recorded traffic, not from the driver's names, so this tests the sequence
// functions themselves: what they send and how many data bytes follow a command.
TEST_F(ControllerVocabularyOnTheWire, DriverSequencesSendKnownCommandsWithTheirDataCounts)
{
    // The size must agree with the 4 rows and 16 pixels given to EPD_Dis_Part below, which gets a
    // bare pointer and no length.
    std::vector<uint8_t> window(4 * 2, 0x00);  // 4 rows of 16 pixels
    const struct {
        const char *name;
        // The lambdas capture nothing, which lets them convert to this plain function pointer; the
        // window therefore has to come in as an argument.
        void (*run)(const uint8_t *window);
    } programs[] = {
        {"full set-up", [](const uint8_t *) { EPD_HW_Init(); }},
        {"paint set-up", [](const uint8_t *) { EPD_HW_Init_GUI(); }},
        {"fast set-up", [](const uint8_t *) { EPD_HW_Init_Fast(); }},
        {"refreshes",
         [](const uint8_t *) {
             EPD_Update();
             EPD_Update_Fast();
             EPD_Update_BaseMap();
             EPD_Part_Update();
         }},
        {"white clears",
         [](const uint8_t *) {
             EPD_WhiteScreen_White();
             EPD_WhiteScreen_White_Fast();
         }},
        {"window", [](const uint8_t *w) { EPD_Dis_Part(16, 40, w, 4, 16); }},
        {"deep sleep", [](const uint8_t *) { EPD_DeepSleep(); }},
    };
    const struct {
        uint8_t command;
        // An index from 0 into the command's data, so 2 picks the last of driver output control's
        // three bytes.
        int byte;
        Decoder decode;
    } decoded[] = {
        {epd_sim::kCmdDeepSleepMode, 0, epd_sim::describe_deep_sleep},
        {epd_sim::kCmdDataEntryMode, 0, epd_sim::describe_entry_mode},
        {epd_sim::kCmdTemperatureSensor, 0, epd_sim::describe_temperature_sensor},
        {epd_sim::kCmdDisplayUpdateControl1, 0, epd_sim::describe_ram_options},
        {epd_sim::kCmdDisplayUpdateControl1, 1, epd_sim::describe_source_select},
        {epd_sim::kCmdDisplayUpdateControl2, 0, epd_sim::describe_update_option},
        {epd_sim::kCmdBorderWaveform, 0, epd_sim::describe_border},
        {epd_sim::kCmdDriverOutputControl, 2, epd_sim::describe_gate_scan},
    };
    for (const auto &program : programs) {
        SCOPED_TRACE(program.name);
        start(epd_sim::Config{});
        EPD_HW_Init();  // every program meets a controller that has been set up
        // Drops the set-up's own traffic, so the checks see just the program's bytes. For the full
        // set-up the same function runs twice, and the second run is examined.
        epd_sim::clear_events();
        program.run(window.data());

        struct Sent {
            uint8_t command;
            std::vector<uint8_t> data;
        };
        std::vector<Sent> sent;
        for (const epd_sim::Event &e : epd_sim::events()) {
            if (e.kind != epd_sim::Event::Kind::SpiWrite) continue;
            // Grouping goes byte by byte, so it makes no difference how the driver splits its
            // transfers. With dc at 0 a byte opens a new entry, otherwise it joins the latest: a
            // command, then writes of one and two data bytes, gives one entry with three.
            for (uint8_t byte : e.bytes) {
                if (e.dc == 0) {
                    sent.push_back({byte, {}});
                } else {
                    // Calling back() on an empty vector is undefined, so a stray data byte must
                    // stop the test here.
                    ASSERT_FALSE(sent.empty()) << "a data byte before any command";
                    sent.back().data.push_back(byte);
                }
            }
        }
        // Without this, a program that sent nothing would pass the loop below unchecked.
        ASSERT_FALSE(sent.empty());
        for (const Sent &s : sent) {
            const epd_sim::ControllerCommand *known = epd_sim::controller_command(s.command);
            ASSERT_NE(known, nullptr) << "command " << int(s.command);
            SCOPED_TRACE(known->name);
            if (known->data_bytes != epd_sim::kAnyDataBytes) {
                EXPECT_EQ(static_cast<int>(s.data.size()), known->data_bytes);
            }
            for (const auto &d : decoded) {
                // The count check above does not stop the test, so a command can get here with too
                // little data; the index test avoids reading past its end.
                if (d.command != s.command || d.byte >= static_cast<int>(s.data.size())) continue;
                const std::string meaning = d.decode(s.data[d.byte]);
                // Decoders report stray bits and unlisted values in words, so these two phrases
                // are enough to look for. Rewording a decoder would silently switch the check off;
                // the neighbouring-value rows above hold the wording in place.
                EXPECT_EQ(meaning.find("unused"), std::string::npos) << meaning;
                EXPECT_EQ(meaning.find("not documented"), std::string::npos) << meaning;
            }
        }
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the findings.
        EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
    }
}

}  // namespace
