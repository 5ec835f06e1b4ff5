#pragma once
// What a row of the application tables shows: the application record and the
// editor's own row models conform.

#include <optional>
#include <string>

#include "platform/foundation/Image.h"

class QYApplicationTableCellModel {
public:
    virtual ~QYApplicationTableCellModel() = default;
    virtual std::string name() const = 0;
    virtual platform::ImageRef icon() const = 0;
    // The row shows a warning.
    virtual bool isMissing() const = 0;
    virtual bool hasDocumentTypes() const = 0;
    virtual bool isRemovable() const = 0;
    virtual std::optional<std::string> path() const = 0;
};
