#include "MyCustomObject.h"

#include <vector>

namespace MyCustomObject {
namespace {

enum class Kind { Dictionary, Array, Null, Other };

// The rule searches the class name for "Dictionary", then "Array", then "Null", "null" and
// "NULL"; the first piece found decides. This runs for every value of a document, so one pass
// over the name notes which pieces occur, and the order of the rule then decides among them.
Kind kindOf(const NSObject& object) {
    const QString name = object.className();
    const QStringView text(name);
    bool dictionary = false;
    bool array = false;
    bool null = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i].unicode()) {
            case u'D':
                dictionary = dictionary || text.sliced(i).startsWith(u"Dictionary");
                break;
            case u'A':
                array = array || text.sliced(i).startsWith(u"Array");
                break;
            case u'N':
                null = null || text.sliced(i).startsWith(u"Null") || text.sliced(i).startsWith(u"NULL");
                break;
            case u'n':
                null = null || text.sliced(i).startsWith(u"null");
                break;
            default:
                break;
        }
    }
    if (dictionary) return Kind::Dictionary;
    if (array) return Kind::Array;
    if (null) return Kind::Null;
    return Kind::Other;
}

// A new container being filled. Copying, it takes the cleaned values of its source; taken over,
// it already holds its source's values and cleans them where they stand.
struct Frame {
    const NSDictionary* sourceDictionary = nullptr;
    const NSArray* sourceArray = nullptr;
    NSMutableDictionary* targetDictionary = nullptr;
    NSMutableArray* targetArray = nullptr;
    bool takenOver = false;
    std::size_t next = 0;
};

const id& emptyString() {
    static const id empty = NSString::string();
    return empty;
}

// The cleaned value of object: a leaf's final value, or a new container (and a frame to fill
// it) for a dictionary or an array. With takeOver, object belongs to a tree that nothing else
// holds, so a container that nothing else holds either gives its content to the new container
// instead of being copied: nobody can see the emptied original.
id start(const id& object, std::vector<Frame>& stack, bool takeOver) {
    if (!object) return object;
    const bool alone = takeOver && object.use_count() == 1;
    switch (kindOf(*object)) {
        case Kind::Dictionary:
            if (auto* source = dynamic_cast<NSDictionary*>(object.get())) {
                if (alone) {
                    auto target = std::make_shared<NSMutableDictionary>(std::move(*source));
                    stack.push_back(Frame{nullptr, nullptr, target.get(), nullptr, true});
                    return target;
                }
                auto target = NSMutableDictionary::dictionary();
                target->reserve(source->count());
                stack.push_back(Frame{source, nullptr, target.get(), nullptr, false});
                return target;
            }
            break;  // a name that says Dictionary on something that is none: left as it is
        case Kind::Array:
            if (auto* source = dynamic_cast<NSArray*>(object.get())) {
                if (alone) {
                    auto target = std::make_shared<NSMutableArray>(std::move(*source));
                    stack.push_back(Frame{nullptr, nullptr, nullptr, target.get(), true});
                    return target;
                }
                auto target = NSMutableArray::array();
                target->reserve(source->count());
                stack.push_back(Frame{nullptr, source, nullptr, target.get(), false});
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

id clean(const id& object, bool takeOver) {
    if (!object) return nullptr;
    std::vector<Frame> stack;
    id result = start(object, stack, takeOver);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // start() may push and so move the frame: take what it needs first.
        const std::size_t i = frame.next++;
        if (NSMutableDictionary* target = frame.targetDictionary) {
            if (frame.takenOver) {
                if (i == target->count()) {
                    stack.pop_back();
                    continue;
                }
                id& value = target->valueAtIndex(i);
                id cleaned = start(value, stack, true);
                value = std::move(cleaned);
            } else {
                const auto& entries = frame.sourceDictionary->entries();
                if (i == entries.size()) {
                    stack.pop_back();
                    continue;
                }
                // The keys of a dictionary are distinct already; the copy takes them as they are.
                target->appendUnchecked(entries[i].first, start(entries[i].second, stack, false));
            }
        } else {
            NSMutableArray* array = frame.targetArray;
            if (frame.takenOver) {
                if (i == array->count()) {
                    stack.pop_back();
                    continue;
                }
                id& item = array->mutableItems()[i];
                id cleaned = start(item, stack, true);
                item = std::move(cleaned);
            } else {
                const auto& items = frame.sourceArray->items();
                if (i == items.size()) {
                    stack.pop_back();
                    continue;
                }
                array->mutableItems().push_back(start(items[i], stack, false));
            }
        }
    }
    return result;
}

}  // namespace

id noNullObject(const id& object) { return clean(object, false); }

id noNullObject(id&& object) {
    id result = clean(object, true);
    object.reset();
    return result;
}

}  // namespace MyCustomObject
