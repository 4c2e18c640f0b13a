// Lap data and car information files.
#include "race/lapdata.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/language.h"
#include "base/text.h"
#include "platform/files.h"

namespace {

// Celsius of a tyre's stored heat: J per kg and kelvin of the rubber.
constexpr float TYRE_HEAT_CAPACITY = 1005.0f;
constexpr float KELVIN_AT_ZERO_CELSIUS = 273.15f;
constexpr float LAP_BYTE_SCALE = 20.0f;
constexpr float LAP_BYTE_LIMIT = 120.0f;

void RafPath(char* out, size_t size, const char* folder, const char* name, const char* ext) {
    std::snprintf(out, size, "%s%sdata/raf/%s%s", folder ? folder : "", folder ? "/" : "", name, ext);
}

void MakeRafFolder(const char* folder) {
    char path[512];
    std::snprintf(path, sizeof path, "%s%sdata", folder ? folder : "", folder ? "/" : "");
    plat::MakeDirectory(path);
    std::snprintf(path, sizeof path, "%s%sdata/raf", folder ? folder : "", folder ? "/" : "");
    plat::MakeDirectory(path);
}

}  // namespace

int8_t LapScaledByte(float v) {
    float s = std::nearbyint(v * LAP_BYTE_SCALE);  // the default rounding: half to even
    if (!(s >= -LAP_BYTE_LIMIT)) s = -LAP_BYTE_LIMIT;
    if (s > LAP_BYTE_LIMIT) s = LAP_BYTE_LIMIT;
    return int8_t(s);
}

int16_t LapAxisValue(float v) {
    if (!(v >= -1.0f)) v = -1.0f;
    if (v > 1.0f) v = 1.0f;
    return int16_t(std::nearbyint(v * 32767.0f));
}

uint8_t TyreTemperatureByte(float heat, float mass) {
    if (!(mass > 0.0f)) return 0;
    float c = std::nearbyint(heat / (mass * TYRE_HEAT_CAPACITY) - KELVIN_AT_ZERO_CELSIUS);
    if (!(c >= 0.0f)) c = 0.0f;
    if (c > 255.0f) c = 255.0f;
    return uint8_t(c);
}

uint8_t WearByte(float fraction) {
    float w = fraction * 255.0f;
    if (!(w >= 0.0f)) w = 0.0f;
    if (w > 255.0f) w = 255.0f;
    return uint8_t(w);
}

bool LapDataOutput::Request(const char* nextName, char* message, int messageSize) {
    if (IsActive()) {
        std::snprintf(message, size_t(messageSize), "%s", Tx(TX_3a_alrdyout));
        return false;
    }
    if (!nextName || !nextName[0]) {
        name[0] = 0;
        std::snprintf(message, size_t(messageSize), "%s", Tx(TX_3a_nodtaout));
        return false;
    }
    if (std::strlen(nextName) >= sizeof name || !IsValidFileName(nextName)) {
        std::snprintf(message, size_t(messageSize), "%s", Tx(TX_3a_outcnopn));
        return false;
    }
    std::snprintf(name, sizeof name, "%s", nextName);
    // The pattern is a translated text with one %s: the name.
    std::snprintf(message, size_t(messageSize), Tx(TX_3a_nxtlpout), name);
    return true;
}

const char* LapDataOutput::Start(const char* folder, const LapDataHeader& header) {
    if (IsActive()) return Tx(TX_3a_alrdyout);
    if (!name[0]) return Tx(TX_3a_outcnopn);
    MakeRafFolder(folder);
    char path[512];
    RafPath(path, sizeof path, folder, name, ".raf");
    if (!file.CreateWriteSafe(nullptr, path, LAP_DATA_MAGIC, LAP_DATA_VERSION)) return Tx(TX_3a_outcnopn);
    LapDataHeader h = header;
    h.recordCount = 0;
    h.hotLapState = 0;
    std::memset(h.timingMs, 0, sizeof h.timingMs);
    file.WriteBlock(&h, sizeof h);
    records = 0;
    wheelCount = h.wheelCount > LAP_DATA_WHEELS ? LAP_DATA_WHEELS : h.wheelCount;
    return nullptr;
}

void LapDataOutput::WriteStep(const LapDataRecord& record) {
    if (!IsActive()) return;
    LapDataRecord r = record;
    for (int w = wheelCount; w < LAP_DATA_WHEELS; ++w) std::memset(&r.wheels[w], 0, sizeof r.wheels[w]);
    file.WriteBlock(&r, sizeof r);
    ++records;
}

bool LapDataOutput::Stop(uint8_t hotLapState, const uint32_t timing[4]) {
    if (!IsActive()) return false;
    bool ok = file.file && std::fseek(file.file, 20, SEEK_SET) == 0;
    file.WriteInt(int32_t(records));
    ok = ok && std::fseek(file.file, 170, SEEK_SET) == 0;
    file.WriteByte(hotLapState);
    ok = ok && std::fseek(file.file, 172, SEEK_SET) == 0;
    for (int i = 0; i < 4; ++i) file.WriteInt(int32_t((timing ? timing[i] : 0) * 10));
    if (!ok) {
        file.Abandon();
        return false;
    }
    return file.Close();
}

const char* ReadLapDataHeader(const char* path, LapDataHeader* header) {
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, path, LAP_DATA_MAGIC, &version, LAP_DATA_VERSION, false)) {
        return Tx(TX_3a_filenohc);
    }
    const bool whole = f.ReadBlock(header, sizeof *header) && header->headerSize == LAP_DATA_HEADER_BYTES &&
                       header->recordSize == LAP_DATA_RECORD_BYTES &&
                       f.BytesLeft() == int64_t(header->recordCount) * LAP_DATA_RECORD_BYTES;
    f.Close();
    return whole ? nullptr : Tx(TX_3a_corruptf);
}

const char* WriteCarInfoFile(const char* folder, const CarInfoHead& head, const CarInfoWheel* wheels,
                             const int* axle, const int* side, int wheelCount) {
    if (wheelCount < 0 || wheelCount > 8) return Tx(TX_3a_outcnopn);
    char code[5] = {};
    std::memcpy(code, head.carCode, 4);
    if (!code[0] || !IsValidFileName(code)) return Tx(TX_3a_outcnopn);
    MakeRafFolder(folder);
    char path[512];
    char name[16];
    std::snprintf(name, sizeof name, "%s_info", code);
    RafPath(path, sizeof path, folder, name, ".bin");
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, path, CAR_INFO_MAGIC, CAR_INFO_VERSION)) return Tx(TX_3a_outcnopn);
    f.WriteBlock(&head, sizeof head);
    // Rear axle first; on an axle the side -1 wheel first.
    for (int pass = 0; pass < 4; ++pass) {
        const int wantAxle = pass < 2 ? 1 : 0;
        const int wantSide = (pass & 1) ? 1 : -1;
        for (int w = 0; w < wheelCount; ++w) {
            if (axle[w] == wantAxle && (side[w] < 0 ? -1 : 1) == wantSide)
                f.WriteBlock(&wheels[w], sizeof wheels[w]);
        }
    }
    return f.Close() ? nullptr : Tx(TX_3a_outcnopn);
}

const char* ReadCarInfoFile(const char* path, CarInfoHead* head, CarInfoWheel* wheels, int* wheelCount) {
    DataFile f;
    int32_t version = 0;
    *wheelCount = 0;
    if (!f.OpenRead(nullptr, path, CAR_INFO_MAGIC, &version, CAR_INFO_VERSION, false))
        return Tx(TX_3a_filenohc);
    const char* bad = nullptr;
    if (!f.ReadBlock(head, sizeof *head)) {
        bad = Tx(TX_3h_unexpend);
    } else {
        const int64_t left = f.BytesLeft();
        if (left % int64_t(sizeof(CarInfoWheel)) != 0 || left / int64_t(sizeof(CarInfoWheel)) > 8) {
            bad = Tx(TX_3a_corruptf);
        } else {
            *wheelCount = int(left / int64_t(sizeof(CarInfoWheel)));
            f.ReadBlock(wheels, uint32_t(*wheelCount) * sizeof(CarInfoWheel));
        }
    }
    f.Close();
    return bad;
}
