/*
 * Flattens a tree of reflected values into one JSON object of scalars and publishes it as an
 * application's state. reflectSummary() visits only the direct children, turns each into a scalar
 * through jsonScalar(), and first looks inside "Published<" wrappers with publishedValue().
 * Children without a label or a scalar form are left out.
 */
#include "StateMirrorKit/StateReflection.h"

#include "StateMirrorKit/StateMirror.h"

#include <deque>

using namespace StateMirrorKit;
using PlatformKit::JsonValue;

namespace {

constexpr int wrapperSearchDepth = 4;

bool isPlainScalar(const ReflectedValue& value)
{
    using Kind = ReflectedValue::Kind;
    switch (value.kind) {
    case Kind::text:
    case Kind::boolean:
    case Kind::integer:
    case Kind::integer32:
    case Kind::real:
    case Kind::realFloat:
    case Kind::date:
    case Kind::url:
        return true;
    case Kind::enumCase:
    case Kind::optional:
    case Kind::collection:
    case Kind::record:
        return false;
    }
    return false;
}

}  // namespace

std::optional<JsonValue> StateMirror::jsonScalar(const ReflectedValue& value)
{
    using Kind = ReflectedValue::Kind;
    switch (value.kind) {
    case Kind::text:
    case Kind::url:
    case Kind::enumCase:
        return JsonValue(value.text);
    case Kind::boolean:
        return JsonValue(value.boolean);
    case Kind::integer:
    case Kind::integer32:
        return JsonValue(value.integer);
    case Kind::real:
        return JsonValue(value.real);
    case Kind::realFloat:
        return JsonValue(static_cast<double>(value.realFloat));
    case Kind::date:
        return JsonValue(PlatformKit::formatISO8601(value.date));
    case Kind::optional:
        // An empty optional yields no value, so its key is absent from the summary rather than
        // null.
        if (value.children.empty()) {
            return std::nullopt;
        }
        return jsonScalar(value.children.front().value);
    case Kind::collection:
        // Only the size is published: a collection with a count of 3 becomes the number 3.
        return JsonValue(static_cast<std::int64_t>(value.count));
    case Kind::record:
        return std::nullopt;
    }
    return std::nullopt;
}

// Searches breadth first, so the scalar nearest the wrapper wins, and the first child wins within
// a level. Depth 1 looks at the wrapper's own children; a scalar five levels down is not found.
// The queued pointers refer into the caller's tree, and only the result is copied.
std::optional<ReflectedValue> StateMirror::publishedValue(const ReflectedValue& wrapper)
{
    std::deque<const ReflectedValue*> level = {&wrapper};
    for (int depth = 1; depth <= wrapperSearchDepth && !level.empty(); ++depth) {
        std::deque<const ReflectedValue*> next;
        for (const ReflectedValue* node : level) {
            for (const StateProperty& child : node->children) {
                if (isPlainScalar(child.value)) {
                    return child.value;
                }
                next.push_back(&child.value);
            }
        }
        level = std::move(next);
    }
    return std::nullopt;
}

JsonValue StateMirror::reflectSummary(const ReflectedValue& value)
{
    JsonValue summary = JsonValue::object();
    for (const StateProperty& child : value.children) {
        if (!child.label) {
            continue;
        }
        const bool underscored = child.label->starts_with('_');
        // The label "_title" gives the key "title"; if a plain "title" exists too, the later child
        // overwrites the earlier.
        const std::string key = underscored ? child.label->substr(1) : *child.label;
        std::optional<JsonValue> scalar;
        if (underscored && child.value.typeName.starts_with("Published<")) {
            const std::optional<ReflectedValue> wrapped = publishedValue(child.value);
            scalar = jsonScalar(wrapped ? *wrapped : child.value);
        } else {
            scalar = jsonScalar(child.value);
        }
        if (scalar) {
            summary[key] = std::move(*scalar);
        }
    }
    return summary;
}

void StateMirror::autoPublish(std::string_view app, const ReflectedValue& value)
{
    try {
        // One NaN or infinite number makes the writer refuse the whole summary, so the previous
        // file stays.
        publishJSONObject(app, reflectSummary(value));
    } catch (...) {
        // The state mirror is best effort: the caller's work must not stop for it.
    }
}
