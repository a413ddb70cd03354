// The core's byte strings as QByteArray, which Qt Test compares and prints.
#pragma once

#include <string_view>

#include <QByteArray>

namespace tav::test {

inline QByteArray Bytes(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tav::test
