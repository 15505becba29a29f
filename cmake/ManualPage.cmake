# Turns the manual (Markdown) into a web page: cmark's HTML in a page of its
# own. cmake -DCMARK=... -DIN=manual.md -DOUT=manual.html -P ManualPage.cmake
execute_process(COMMAND "${CMARK}" --smart "${IN}" OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmark could not read ${IN}")
endif()
# Headings get the ids that the manual's own links use: lower case, spaces as
# hyphens, other punctuation left out.
string(REGEX MATCHALL "<h[1-3]>[^<]*</h[1-3]>" headings "${body}")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^<h([1-3])>([^<]*)</h[1-3]>$" "\\1" level "${heading}")
    string(REGEX REPLACE "^<h[1-3]>([^<]*)</h[1-3]>$" "\\1" text "${heading}")
    string(TOLOWER "${text}" slug)
    string(REGEX REPLACE "&[a-z]+;" "" slug "${slug}")
    string(REGEX REPLACE "[^a-z0-9 -]" "" slug "${slug}")
    string(REPLACE " " "-" slug "${slug}")
    string(REPLACE "${heading}" "<h${level} id=\"${slug}\">${text}</h${level}>" body "${body}")
endforeach()
file(WRITE "${OUT}" "<!DOCTYPE html>
<html lang=\"en\"><head><meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>KELVATRO manual</title>
<style>
body { max-width: 60rem; margin: 2rem auto; padding: 0 1rem; font: 17px/1.55 sans-serif;
       background: #080b13; color: #e5edf6; }
a { color: #8af5dc; } h1, h2, h3 { color: #8af5dc; font-weight: 600; }
img { max-width: 100%; border: 1px solid #263449; border-radius: 6px; }
table { border-collapse: collapse; } td, th { border: 1px solid #263449; padding: .3rem .6rem; text-align: left; }
code, pre { background: #101725; color: #e5edf6; } pre { padding: .6rem; overflow-x: auto; }
</style></head><body>
${body}</body></html>
")
