#pragma once
// Byte layout of the store file: an append-only log of checksummed frames, each setting or deleting one key.
// Here: its files' names, its limits, the checksum and the keys; frames are written by store_frame_writer
// and read by store_frame_reader.

#include <QHashFunctions>
#include <QString>

namespace store::format {

// The store's file extensions live here and nowhere else. The store file's extension must stay five
// characters long (dot included): the compaction file's path is made by cutting that many characters.
inline constexpr char kStoreExtension[] = ".kvst";
inline constexpr char kLockExtension[] = ".kvlk";
inline constexpr char kCompactionExtension[] = ".kvsc";
// The unreadable end of a store file, kept aside before the file is cut back.
inline constexpr char kDamagedExtension[] = ".kvdamaged";
// What a store held when another file took its name: "<name>-kept.kvst", written first as
// "<name>-kept.kvpart" and renamed once whole.
inline constexpr char kKeptTag[] = "-kept";
inline constexpr char kPartExtension[] = ".kvpart";
static_assert(sizeof(kStoreExtension) - 1 == 5);

inline constexpr int kMaxTextKeyBytes = 255;
inline constexpr quint32 kMinFrameLength = 8;
// How deep lists and maps may nest in a stored value, written or read.
inline constexpr int kMaxNesting = 256;

quint32 crc32(const char *data, size_t length, quint32 previous = 0);

struct StoreKey {
    bool isInt = false;
    quint32 intKey = 0;
    QString text;

    StoreKey() = default;
    StoreKey(const QString &t) : text(t) {}
    StoreKey(const char *t) : text(QString::fromUtf8(t)) {}
    static StoreKey fromInt(quint32 k) { StoreKey s; s.isInt = true; s.intKey = k; return s; }
    bool operator==(const StoreKey &o) const { return isInt == o.isInt && (isInt ? intKey == o.intKey : text == o.text); }
    // Integer keys first, ascending; then text keys by UTF-16 code units.
    bool operator<(const StoreKey &o) const;
};
inline size_t qHash(const StoreKey &k, size_t seed = 0)
{
    return k.isInt ? ::qHash(k.intKey, seed) : ::qHash(k.text, seed);
}

// The largest key as a frame holds it: kind byte, length byte, 255 bytes.
inline constexpr int kMaxKeyBytes = 2 + kMaxTextKeyBytes;
// The key as a frame holds it (kind byte onward) into out; 0 for a key no frame can hold.
size_t encodeKey(const StoreKey &key, char (&out)[kMaxKeyBytes]);
// Byte count of an encoded key that starts at p (at least 5 bytes readable there).
inline size_t encodedKeySize(const char *p) { return p[0] == 0 ? 5 : 2 + size_t(quint8(p[1])); }
StoreKey decodeKey(const char *p);

inline quint32 readU32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 | quint32(quint8(p[3])) << 24;
}

} // namespace store::format
