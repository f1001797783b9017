#pragma once

// The wire numbers of the ad records, agreed with the service: `play_ad_show` / `jump_type`
// (what a click opens) and `play_ad_type` (video or image). The client and the local service
// (devserver/src/catalog.cpp, devserver/README.md) both read them from here, so the two
// cannot drift apart. Plain C++ on purpose: the local service builds without Qt.
namespace velmoro::adwire {

inline constexpr int kJumpNone = 0;
inline constexpr int kJumpWeb = 1;
inline constexpr int kJumpVod = 2;
inline constexpr int kJumpHistory = 3;
inline constexpr int kJumpInvite = 4;
inline constexpr int kJumpAbout = 5;

inline constexpr int kMediaVideo = 1;
inline constexpr int kMediaImage = 2;
// Never sent by the service: an ad without any address.
inline constexpr int kMediaNone = 0;

} // namespace velmoro::adwire
