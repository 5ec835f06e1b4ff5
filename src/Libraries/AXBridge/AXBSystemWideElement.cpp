#include "Libraries/AXBridge/AXBSystemWideElement.h"

AXBSystemWideElement::AXBSystemWideElement(platform::ax::AXUIElementRef element) : UIElement(std::move(element)) {}

const std::shared_ptr<AXBSystemWideElement>& AXBSystemWideElement::systemWideElement() {
    // Never destroyed: it must outlive every static that may still use it at exit.
    static const auto* shared =
        new std::shared_ptr<AXBSystemWideElement>(std::make_shared<AXBSystemWideElement>(platform::ax::createSystemWide()));
    return *shared;
}

UIElementRef AXBSystemWideElement::elementAtPosition(float x, float y) { return UIElement::elementAtPosition(x, y); }
