#pragma once
// The system-wide accessibility element. Its shared instance carries the
// global messaging timeout: the platform takes the system-wide element's
// timeout as the default of every element that has none of its own.

#include <memory>

#include "Libraries/AXBridge/UIElement.h"

class AXBSystemWideElement : public UIElement {
public:
    explicit AXBSystemWideElement(platform::ax::AXUIElementRef element);

    // The shared system-wide element, made once on first use (also when
    // several threads ask at the same time) and kept until the process ends.
    static const std::shared_ptr<AXBSystemWideElement>& systemWideElement();

    UIElementRef elementAtPosition(float x, float y) override;
};
