#pragma once

#include <string_view>

namespace VarnCoreKit::LibraryRenderChrome {

/// Scales the thumbnail's root element down (never up) to fit the window and centres it;
/// runs on load, on every resize and once 60 ms after the script runs.
inline constexpr std::string_view thumbnailFitJavaScript =
    "(function(){function f(){var el=document.getElementById('thumbroot');if(!el)return;"
    "el.style.transform='none';var w=el.scrollWidth,h=el.scrollHeight;if(!w||!h)return;"
    "var s=Math.min(window.innerWidth/w,window.innerHeight/h,1);"
    "var x=(window.innerWidth-w*s)/2,y=(window.innerHeight-h*s)/2;"
    "el.style.transform='translate('+x+'px,'+y+'px) scale('+s+')';}"
    "window.addEventListener('load',f);window.addEventListener('resize',f);setTimeout(f,60);})();";

}  // namespace VarnCoreKit::LibraryRenderChrome
