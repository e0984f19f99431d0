/* The panel controller's vocabulary: its command bytes and the data bytes the panels send
 * with them, by name. The core, the classic driver and the tests spell the wire with these,
 * so a sequence reads as what it does; the emulator keeps its own table of the controller's commands, and a test
 * (controller_vocabulary_test.cpp) holds these names against it. Numbers in brackets are the
 * data bytes a command takes (n: any number, from the RAM address counters on). */
#ifndef EPD_COMMANDS_H
#define EPD_COMMANDS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Command bytes, sent with the data/command line low. */
enum EpdCommand {
    kDriverOutputControl = 0x01,   /* [3] gate lines minus one (low, high), scan option */
    kDeepSleepMode = 0x10,         /* [1] kEnterDeepSleep: off until a hardware reset */
    kDataEntryMode = 0x11,         /* [1] how the address counters step (kX...Y...) */
    kSoftwareReset = 0x12,         /* [0] registers to defaults, RAM kept; busy meanwhile */
    kTemperatureSensor = 0x18,     /* [1] which sensor picks the waveform */
    kTemperatureRegister = 0x1A,   /* [2] write the temperature the waveform is chosen for */
    kMasterActivation = 0x20,      /* [0] run the sequence chosen by update control 2 */
    kDisplayUpdateControl1 = 0x21, /* [2] how the RAMs are read, first source line */
    kDisplayUpdateControl2 = 0x22, /* [1] the sequence master activation runs (kUpdate...) */
    kWriteRamBlackWhite = 0x24,    /* [n] black/white RAM: bit 1 white, 0 black */
    kWriteRamRed = 0x26,           /* [n] red RAM: bit 1 red; the previous picture for a
                                         partial refresh */
    kBorderWaveform = 0x3C,        /* [1] how the border is driven (kBorder...) */
    kRamXWindow = 0x44,            /* [2] X window: start byte, end byte */
    kRamYWindow = 0x45,            /* [4] Y window: start low, high, end low, high */
    kRamXCounter = 0x4E,           /* [1] X address counter, in bytes */
    kRamYCounter = 0x4F            /* [2] Y address counter, in rows: low, high */
};

/* Data of kDataEntryMode: the direction each address counter steps after a RAM byte. */
enum EpdEntryMode {
    kXDecrementYDecrement = 0x00,
    kXIncrementYDecrement = 0x01,
    kXDecrementYIncrement = 0x02, /* X down: the shifted-row pictures and the windows */
    kXIncrementYIncrement = 0x03, /* the controller's default; the paint library's planes */
    kEntryXIncrements = 0x01,     /* bit: X counts up, else down */
    kEntryYIncrements = 0x02,     /* bit: Y counts up, else down */
    kEntryYFirst = 0x04,          /* bit: Y steps after each byte and X at the window's end */
    kEntryModeBits = 0x07         /* the bits the controller keeps */
};

/* Data of kDisplayUpdateControl2: the sequences this driver runs, and the steps in them. */
enum EpdUpdateOption {
    kUpdateFull = 0xF7,                 /* full three-colour refresh */
    kUpdateFast = 0xC7,                 /* full refresh on the waveform loaded at set-up */
    kUpdateBaseMap = 0xF4,              /* full refresh that lays down a partial base picture */
    kUpdatePartial = 0xFF,              /* black/white partial refresh */
    kLoadTemperatureAndWaveform = 0xB1, /* read the sensor and load its waveform, show nothing */
    kLoadWaveform = 0x91,               /* load the waveform for the written temperature */
    kUpdateStepDisplay = 0x04,          /* bit: drive the panel from RAM */
    kUpdateStepPartialMode = 0x08,      /* bit: drive black and white only */
    kUpdateStepLoadWaveform = 0x10,     /* bit: load the waveform */
    kUpdateStepLoadTemperature = 0x20   /* bit: read the temperature sensor */
};

/* Data bytes of the other commands. */
enum EpdCommandData {
    kEnterDeepSleep = 0x01,            /* kDeepSleepMode: least power; a hardware reset wakes */
    kDeepSleepModeBits = 0x03,         /* kDeepSleepMode: either bit set, it sleeps */
    kInternalTemperatureSensor = 0x80, /* kTemperatureSensor */
    kBorderFullRefresh = 0x05,         /* kBorderWaveform: the border follows the refresh */
    kBorderPartialRefresh = 0x80,      /* kBorderWaveform: the border held still */
    kUpdateRamAsWritten = 0x00,        /* kDisplayUpdateControl1, first byte: RAMs as written */
    kSourceFromS8 = 0x80,              /* kDisplayUpdateControl1, second byte: sources S8-S167 */
    kGateScanDefault = 0x00            /* kDriverOutputControl, third byte: scan G0 upwards */
};

#ifdef __cplusplus
}
#endif

#endif
