# cmake -DSITE=folder -DNAMES=a,b,... -DTEMPLATE=sw.js -P precache.cmake:
# writes SITE/sw.js, the service worker, from TEMPLATE, with the names of the
# files it keeps (NAMES, all in SITE) and a version made from their names and
# contents.
string(REPLACE "," ";" files "${NAMES}")
list(SORT files)
set(contents "")
foreach(f IN LISTS files)
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND contents "${sum}  ${f}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 VERSION)
list(JOIN files " " FILES)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
