/*
 * Maps the sections to fixed raw names and to localized titles. The way back from a raw name
 * searches the list of all sections through the same switch, compares exactly and gives nothing
 * for an unknown name.
 */
#include "DorvaleCore/DorvaleSection.h"

#include "LocalizationKit/CLILocalization.h"

using namespace DorvaleCore;

std::string_view DorvaleCore::rawValue(DorvaleSection section)
{
    switch (section) {
    case DorvaleSection::account:
        return "account";
    case DorvaleSection::apps:
        return "apps";
    case DorvaleSection::store:
        return "store";
    case DorvaleSection::updates:
        return "updates";
    }
    return "account";
}

std::optional<DorvaleSection> DorvaleCore::sectionFromRawValue(std::string_view raw)
{
    for (const DorvaleSection section : allDorvaleSections) {
        if (rawValue(section) == raw) {
            return section;
        }
    }
    return std::nullopt;
}

std::string DorvaleCore::title(DorvaleSection section)
{
    switch (section) {
    case DorvaleSection::account:
        return LocalizationKit::CLILocalization::string("section.account");
    case DorvaleSection::apps:
        return LocalizationKit::CLILocalization::string("section.apps");
    case DorvaleSection::store:
        return LocalizationKit::CLILocalization::string("Models.return");
    case DorvaleSection::updates:
        return LocalizationKit::CLILocalization::string("action.update");
    }
    // A value outside the enumerators gets an empty title, whereas its raw name falls back to
    // "account".
    return {};
}
