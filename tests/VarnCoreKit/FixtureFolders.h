#pragma once

// The library folders the tests install into, by ids of the form the store gives them.
inline constexpr const char* folderA = "AAAAAAAA-0000-4000-8000-000000000001";
inline constexpr const char* folderB = "BBBBBBBB-0000-4000-8000-000000000002";
