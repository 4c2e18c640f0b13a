// Track materials: the stored table in its eight layouts with the
// conversions of older layouts, the light colours and the texture requests.
#include "world/material.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/services.h"
#include "car/services.h"
#include "world/services.h"
#include "world/world.h"

TrackMaterialCorrections MaterialCorrections[9] = {};
namespace {
const char* const kNoNames[] = {nullptr};
}
const char* const* FenceMaterialNames = kNoNames;

namespace {

bool EqualNoCase(const char* a, const char* b) {
    for (;; a++, b++) {
        char ca = *a, cb = *b;
        if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 32);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

bool StartsNoCase(const char* text, const char* prefix) {
    for (; *prefix; text++, prefix++) {
        char ca = *text, cb = *prefix;
        if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 32);
        if (ca != cb) return false;
    }
    return true;
}

void CopyName(char* dst, const char* src) {
    std::strncpy(dst, src, MATERIAL_NAME_BYTES - 1);
    dst[MATERIAL_NAME_BYTES - 1] = 0;
}

// A name field of n stored bytes into a 20-byte field; the last byte stays 0.
void ReadName(DataFile* s, char* field, int n) {
    std::memset(field, 0, MATERIAL_NAME_BYTES);
    s->ReadBlock(field, static_cast<uint32_t>(n));
    field[MATERIAL_NAME_BYTES - 1] = 0;
}

uint8_t ReadU8(DataFile* s) { return static_cast<uint8_t>(s->ReadByte()); }

void ReadColour(DataFile* s, Colour* c) {
    c->r = ReadU8(s);
    c->g = ReadU8(s);
    c->b = ReadU8(s);
    c->flags = ReadU8(s);
}

// The three arrays of a material, whose counts are already in the record;
// false when the stream does not hold them.
bool ReadArrays(DataFile* s, TrackMaterial* m) {
    const int64_t entries = m->colourEntryCount;
    const int64_t columns = m->lightColumns;
    const int64_t values = static_cast<int64_t>(m->lightRows) * columns;
    if (!s->Holds(entries + columns + values, 4)) return false;
    if (entries > 0) {
        m->colourEntries = static_cast<Colour*>(std::calloc(static_cast<size_t>(entries), 4));
        if (!m->colourEntries) return false;
        for (int64_t i = 0; i < entries; i++) ReadColour(s, &m->colourEntries[i]);
    }
    if (columns > 0) {
        m->columnBounds = static_cast<int32_t*>(std::calloc(static_cast<size_t>(columns), 4));
        if (!m->columnBounds) return false;
        for (int64_t i = 0; i < columns; i++) m->columnBounds[i] = s->ReadInt();
    }
    if (values > 0) {
        m->lightValues = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(values), 4));
        if (!m->lightValues) return false;
        for (int64_t i = 0; i < values; i++) m->lightValues[i] = static_cast<uint32_t>(s->ReadInt());
    }
    return true;
}

// A stored i32 count of a table whose count field is one byte.
bool ReadByteCount(DataFile* s, uint8_t* field, int64_t itemSize) {
    const int32_t n = s->ReadInt();
    if (n < 0 || n > 255 || !s->Holds(n, itemSize)) return false;
    *field = static_cast<uint8_t>(n);
    return true;
}

bool ReadLayout0(DataFile* s, int32_t version, TrackMaterial* m) {
    m->plainColour = 0xFFFFFFu;  // not stored in this layout
    ReadName(s, m->name, MATERIAL_OLD_NAME_BYTES);
    ReadName(s, m->textureName, MATERIAL_OLD_NAME_BYTES);
    ReadColour(s, &m->colour);
    const int32_t rows = s->ReadInt();
    if (rows < 0 || rows > 255) return false;
    m->lightRows = static_cast<uint8_t>(rows);
    m->rowsByte = static_cast<uint8_t>(s->ReadInt());
    m->kind = ReadU8(s);
    for (uint8_t& b : m->keptBytes) b = ReadU8(s);
    if (!ReadByteCount(s, &m->colourEntryCount, 4)) return false;
    if (m->colourEntryCount > 0) {
        m->colourEntries = static_cast<Colour*>(std::calloc(m->colourEntryCount, 4));
        if (!m->colourEntries) return false;
        for (int i = 0; i < m->colourEntryCount; i++) ReadColour(s, &m->colourEntries[i]);
    }
    if (!ReadByteCount(s, &m->lightColumns, 4)) return false;
    const int64_t values = static_cast<int64_t>(m->lightRows) * m->lightColumns;
    if (!s->Holds(m->lightColumns + values, 4)) return false;
    if (m->lightColumns > 0) {
        m->columnBounds = static_cast<int32_t*>(std::calloc(m->lightColumns, 4));
        if (!m->columnBounds) return false;
        for (int i = 0; i < m->lightColumns; i++) m->columnBounds[i] = s->ReadInt();
    }
    if (values > 0) {
        m->lightValues = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(values), 4));
        if (!m->lightValues) return false;
        for (int64_t i = 0; i < values; i++) m->lightValues[i] = static_cast<uint32_t>(s->ReadInt());
    }
    m->textureKind = static_cast<uint8_t>(s->ReadInt());
    m->textureKindByte = static_cast<uint8_t>(s->ReadInt());
    m->flags = static_cast<uint8_t>(s->ReadInt());
    const uint32_t relief = static_cast<uint32_t>(s->ReadInt());
    for (int i = 0; i < 4; i++) m->relief[i] = static_cast<uint8_t>(relief >> (8 * i));
    m->surfaceValues[5] = m->surfaceValues[6] = 2.0f;

    if (version < 252) {
        bool fence = m->textureKind != 9 && StartsNoCase(m->name, "fence");
        for (const char* const* n = FenceMaterialNames; !fence && n && *n; n++) {
            fence = m->textureKind != 9 && EqualNoCase(m->name, *n);
        }
        if (fence) m->textureKind = 9;
    }
    return true;
}

bool ReadLayoutN(DataFile* s, int layout, TrackMaterial* m) {
    if (layout >= 6) {
        m->flags = ReadU8(s);
        m->surfaceValuesPresent = ReadU8(s);
        m->twoValues[0] = ReadU8(s);
        m->twoValues[1] = ReadU8(s);
        m->alphaKind = ReadU8(s);
        m->materialKind = ReadU8(s);
        m->environmentKind = ReadU8(s);
        m->value = ReadU8(s);
    } else {
        m->flags = ReadU8(s);
        m->alphaKind = ReadU8(s);
        m->surfaceValuesPresent = ReadU8(s);
        m->materialKind = ReadU8(s);
    }
    m->plainColour = layout >= 7 ? static_cast<uint32_t>(s->ReadInt()) : 0xFFFFFFu;
    const int nameBytes = layout >= 5 ? MATERIAL_NAME_BYTES : MATERIAL_OLD_NAME_BYTES;
    ReadName(s, m->name, nameBytes);
    ReadName(s, m->textureName, nameBytes);
    ReadColour(s, &m->colour);
    m->kind = ReadU8(s);
    for (uint8_t& b : m->keptBytes) b = ReadU8(s);
    m->lightRows = ReadU8(s);
    m->rowsByte = ReadU8(s);
    m->colourEntryCount = ReadU8(s);
    m->lightColumns = ReadU8(s);
    m->textureKind = ReadU8(s);
    m->textureKindByte = ReadU8(s);
    m->alphaMode = ReadU8(s);
    const int option = ReadU8(s);
    for (uint8_t& b : m->relief) b = ReadU8(s);
    m->surfaceValues[5] = m->surfaceValues[6] = 2.0f;
    if (m->surfaceValuesPresent) {
        m->surfaceInt = s->ReadInt();
        m->surfaceValues[0] = s->ReadFloat();
        if (option & 1) m->surfaceValues[1] = s->ReadFloat();
        m->surfaceValues[2] = s->ReadFloat();
        if (option & 2) m->surfaceValues[3] = s->ReadFloat();
        if (option & 4) m->surfaceValues[4] = s->ReadFloat();
        m->surfaceValues[5] = s->ReadFloat();
        m->surfaceValues[6] = s->ReadFloat();
    }
    return ReadArrays(s, m);
}

// The smallest stored record of a layout (no arrays, no surface values).
int64_t MinimalRecordBytes(int layout) {
    if (layout == 0) return 16 + 16 + 4 + 4 * 9;
    return (layout >= 6 ? 8 : 4) + (layout >= 7 ? 4 : 0) +
           2 * (layout >= 5 ? MATERIAL_NAME_BYTES : MATERIAL_OLD_NAME_BYTES) + 4 + 11 + 1 + 4;
}

bool NameMatches(const TrackMaterial* m, const char* name) {
    return EqualNoCase(m->textureName, name) || EqualNoCase(m->name, name);
}

void ApplyAlphaModeFixes(TrackMaterial* m, const TrackMaterialCorrections& c) {
    for (int i = 0; i < c.alphaModeCount; i++) {
        if (!NameMatches(m, c.alphaModes[i].name)) continue;
        if (c.alphaModes[i].value) m->alphaMode = c.alphaModes[i].value;
        m->flags = static_cast<uint8_t>(m->flags | c.alphaModes[i].flagBits);
    }
}

void ApplyAlphaKindFixes(TrackMaterial* m, const TrackMaterialCorrections& c) {
    for (int i = 0; i < c.alphaKindCount; i++) {
        if (NameMatches(m, c.alphaKinds[i].name)) m->alphaKind = c.alphaKinds[i].value;
    }
}

void ApplySuffixFixes(TrackMaterial* m, const TrackMaterialCorrections& c) {
    for (int i = 0; i < c.alpSuffixCount; i++) {
        if (EqualNoCase(m->textureName, c.alpSuffixNames[i])) AppendAlphaSuffix(m->textureName);
    }
}

void ApplyAdvertFixes(TrackMaterial* m, const TrackMaterialCorrections& c) {
    for (int i = 0; i < c.advertCount; i++) {
        if (EqualNoCase(m->textureName, c.advertNames[i])) CopyName(m->textureName, c.advertPictures[i]);
    }
}

// The conversions of the older layouts, in their order.
void ConvertOldLayout(TrackMaterial* m, int layout, int trackIndex) {
    const bool track = trackIndex >= 1 && trackIndex <= 8;
    const TrackMaterialCorrections& fixes = MaterialCorrections[track ? trackIndex : 0];
    if (layout < 2 && track) ApplyAlphaModeFixes(m, fixes);
    if (layout < 3) {
        int position = -1;
        const int kind = TextureNameAlphaKind(m->textureName, &position);
        m->alphaKind = static_cast<uint8_t>(kind);
        if (kind != 0 && position >= 0 && position + 4 < MATERIAL_NAME_BYTES) {
            std::memcpy(m->textureName + position, "_ALP", 5);
        }
    }
    if (layout < 6) {
        if (EqualNoCase(m->textureName, "s_env")) {
            m->materialKind = MATERIAL_KIND_ENVIRONMENT;
            m->environmentKind = ENVIRONMENT_KIND_ENV;
            m->textureName[0] = 0;
        } else if (EqualNoCase(m->textureName, "s_sky")) {
            m->materialKind = MATERIAL_KIND_ENVIRONMENT;
            m->environmentKind = ENVIRONMENT_KIND_SKY;
            m->textureName[0] = 0;
        }
    }
    if (layout < 7 && m->materialKind == MATERIAL_KIND_ENVIRONMENT && m->textureName[0] == 0 &&
        m->colourEntryCount > 0) {
        Colour& first = m->colourEntries[0];
        auto to5 = [](uint8_t c) {
            return static_cast<uint32_t>(std::nearbyint(static_cast<float>(c) * 0.2f)) * 5;
        };
        m->plainColour = to5(first.r) | to5(first.g) << 8 | to5(first.b) << 16;
        first.r = first.g = first.b = 255;
    }
    if (layout < 3 && track) ApplyAlphaKindFixes(m, fixes);
    if (layout < 4 && track) ApplySuffixFixes(m, fixes);
}

}  // namespace

void AppendAlphaSuffix(char* textureName) {
    const size_t n = std::strlen(textureName);
    if (n < 12) std::memcpy(textureName + n, "_ALP", 5);
}

bool TrackMaterial::ReadAll(DataFile* s, int32_t version, TrackMaterial** out, int32_t* outCount) {
    *out = nullptr;
    *outCount = 0;
    const int32_t count = s->ReadShort();
    const int layout = s->ReadByte();
    s->ReadByte();
    if (count < 0 || layout < 0 || layout > MATERIAL_LAYOUT_MAX ||
        !s->Holds(count, MinimalRecordBytes(layout))) {
        ReportCorruptWorldFile("materials");
        return false;
    }
    if (count == 0) return true;
    TrackMaterial* table =
        static_cast<TrackMaterial*>(std::calloc(static_cast<size_t>(count), sizeof(TrackMaterial)));
    if (!table) {
        ReportCorruptWorldFile("materials");
        return false;
    }
    const int trackIndex = CurrentWorld ? CurrentWorld->GetTrackIndex() : 0;
    for (int32_t i = 0; i < count; i++) {
        TrackMaterial* m = &table[i];
        const bool ok = layout == 0 ? ReadLayout0(s, version, m) : ReadLayoutN(s, layout, m);
        if (!ok) {
            FreeAll(table, count);
            ReportCorruptWorldFile("materials");
            return false;
        }
        if (layout == 0 && version < 252 && trackIndex >= 1 && trackIndex <= 8) {
            ApplyAdvertFixes(m, MaterialCorrections[trackIndex]);
        }
        ConvertOldLayout(m, layout, trackIndex);
    }
    *out = table;
    *outCount = count;
    return true;
}

void TrackMaterial::FreeArrays(TrackMaterial* m) {
    std::free(m->colourEntries);
    std::free(m->columnBounds);
    std::free(m->lightValues);
    m->colourEntries = nullptr;
    m->columnBounds = nullptr;
    m->lightValues = nullptr;
    if (m->texture) ReleaseTextureRequest(m->texture);
    m->texture = nullptr;
}

void TrackMaterial::FreeAll(TrackMaterial* materials, int32_t count) {
    if (!materials) return;
    for (int32_t i = 0; i < count; i++) FreeArrays(&materials[i]);
    std::free(materials);
}

void TrackMaterial::InitColour(TrackMaterial* m, bool oldLighting) {
    bool unlit = false;
    for (int i = 0; i < m->colourEntryCount; i++) {
        if (m->colourEntries[i].flags & COLOUR_UNLIT) unlit = true;
    }
    int64_t sum[3] = {0, 0, 0};
    bool used = false;
    auto add = [&](uint32_t index, int64_t w) {
        if (index == MATERIAL_NO_LIGHT || index >= m->colourEntryCount) return;
        const Colour& c = m->colourEntries[index];
        sum[0] += c.r * w / 65536;
        sum[1] += c.g * w / 65536;
        sum[2] += c.b * w / 65536;
        used = true;
    };
    if (m->lightRows > 0 && m->lightValues && m->columnBounds) {
        for (int r = 0; r < m->lightRows; r++) {
            int64_t previous = 0;
            for (int c = 0; c < m->lightColumns; c++) {
                const int64_t w = m->columnBounds[c] - previous;
                previous = m->columnBounds[c];
                const uint32_t v = m->lightValues[r * m->lightColumns + c];
                if (oldLighting) {
                    for (int k = 0; k < 4; k++) add((v >> (8 * k)) & 0xFF, w);
                } else {
                    add(v, w);
                }
            }
        }
    }
    if (used) {
        m->flags |= MATF_HAS_LIGHT;
        const int64_t divisor = static_cast<int64_t>(m->lightRows) * (oldLighting ? 2 : 1);
        auto channel = [&](int64_t v) {
            v /= divisor;
            return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        };
        m->lightColour = Colour{channel(sum[0]), channel(sum[1]), channel(sum[2]), 0};
    } else {
        m->flags &= 9;
        m->textureName[0] = 0;
        // Nothing lights the material: it shows its own colour.
        m->lightColour = Colour{255, 255, 255, 0};
    }
    m->lightColour.flags = unlit ? 1 : 0;
}

void TrackMaterial::InitColours(TrackMaterial* materials, int32_t count, bool oldLighting) {
    for (int32_t i = 0; i < count; i++) InitColour(&materials[i], oldLighting);
}

void TrackMaterial::ComputeLitColour(TrackMaterial* m) {
    m->litColour.r = static_cast<uint8_t>(m->colour.r * m->lightColour.r / 256);
    m->litColour.g = static_cast<uint8_t>(m->colour.g * m->lightColour.g / 256);
    m->litColour.b = static_cast<uint8_t>(m->colour.b * m->lightColour.b / 256);
    m->litColour.flags = static_cast<uint8_t>((m->litColour.flags & ~1) | (m->lightColour.flags & 1));
}

uint8_t TrackMaterial::AddressingOfTextureKind(int kind) {
    if (kind >= 1 && kind <= 5) return 2;
    if (kind >= 6 && kind <= 11) return 1;
    return 3;
}

void TrackMaterial::LoadTexture(TrackMaterial* m) {
    if (m->texture) ReleaseTextureRequest(m->texture);
    m->texture = nullptr;
    if (GraphicsEnabled) {
        const char* name = m->textureName;
        if (name[0] == 0) name = m->materialKind == MATERIAL_KIND_ENVIRONMENT ? nullptr : "PLAIN~W";
        if (name) {
            m->texture =
                RequestMaterialTexture(name, 0, AddressingOfTextureKind(m->textureKind), &m->alphaKind);
            if (!m->texture) ReportMaterialImageError(name);
        }
    }
    ComputeLitColour(m);
}

void TrackMaterial::LoadAllTextures(TrackMaterial* materials, int32_t count) {
    for (int32_t i = 0; i < count; i++) LoadTexture(&materials[i]);
}

int TrackMaterial::SurfaceType(const TrackMaterial* m) {
    return m->kind < MATERIAL_SURFACE_TYPES ? m->kind : 0;
}

bool MaterialDustColour(const TrackMaterial* material, Colour* colour) {
    if (!material || !(material->flags & MATF_CONTACT_KIND)) return false;
    *colour = material->litColour;
    return true;
}

int MaterialSurfaceType(const TrackMaterial* material) { return TrackMaterial::SurfaceType(material); }
