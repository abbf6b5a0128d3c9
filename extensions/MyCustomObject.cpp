#include "MyCustomObject.h"

#include <string_view>
#include <vector>

namespace MyCustomObject {
namespace {

enum class Kind { Dictionary, Array, Null, Other };

// Case-sensitive search of an ASCII piece in a class name. Class names are short and this runs
// for every value of a document, so a plain scan beats a general substring search.
bool contains(QStringView name, std::string_view piece) {
    const char16_t* text = name.utf16();
    const auto size = static_cast<std::size_t>(name.size());
    for (std::size_t i = 0; i + piece.size() <= size; ++i) {
        std::size_t j = 0;
        while (j < piece.size() && text[i + j] == static_cast<char16_t>(piece[j])) ++j;
        if (j == piece.size()) return true;
    }
    return false;
}

Kind kindOf(const NSObject& object) {
    const QString name = object.className();
    if (contains(name, "Dictionary")) return Kind::Dictionary;
    if (contains(name, "Array")) return Kind::Array;
    if (contains(name, "Null") || contains(name, "null") || contains(name, "NULL")) return Kind::Null;
    return Kind::Other;
}

// A container being copied: its source and the new container that receives the cleaned values.
struct Frame {
    const NSDictionary* sourceDictionary = nullptr;
    const NSArray* sourceArray = nullptr;
    NSMutableDictionary* targetDictionary = nullptr;
    NSMutableArray* targetArray = nullptr;
    std::size_t next = 0;
};

const id& emptyString() {
    static const id empty = NSString::string();
    return empty;
}

// The cleaned value of object: a leaf's final value, or a new empty container (and a frame to
// fill it) for a dictionary or an array.
id start(const id& object, std::vector<Frame>& stack) {
    if (!object) return object;
    switch (kindOf(*object)) {
        case Kind::Dictionary:
            if (const auto* source = dynamic_cast<const NSDictionary*>(object.get())) {
                auto target = NSMutableDictionary::dictionary();
                target->reserve(source->count());
                stack.push_back(Frame{source, nullptr, target.get(), nullptr});
                return target;
            }
            break;  // a name that says Dictionary on something that is none: left as it is
        case Kind::Array:
            if (const auto* source = dynamic_cast<const NSArray*>(object.get())) {
                auto target = NSMutableArray::array();
                target->reserve(source->count());
                stack.push_back(Frame{nullptr, source, nullptr, target.get()});
                return target;
            }
            break;
        case Kind::Null:
            return emptyString();
        case Kind::Other:
            break;
    }
    return object;
}

}  // namespace

id noNullObject(const id& object) {
    if (!object) return nullptr;
    std::vector<Frame> stack;
    id result = start(object, stack);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.sourceDictionary) {
            const auto& entries = frame.sourceDictionary->entries();
            if (frame.next == entries.size()) {
                stack.pop_back();
                continue;
            }
            const auto& [key, value] = entries[frame.next++];
            NSMutableDictionary* target = frame.targetDictionary;  // start() may move the frame
            // The keys of a dictionary are distinct already; the copy takes them as they are.
            target->appendUnchecked(key, start(value, stack));
        } else {
            const auto& items = frame.sourceArray->items();
            if (frame.next == items.size()) {
                stack.pop_back();
                continue;
            }
            const id& item = items[frame.next++];
            NSMutableArray* target = frame.targetArray;
            target->mutableItems().push_back(start(item, stack));
        }
    }
    return result;
}

}  // namespace MyCustomObject
