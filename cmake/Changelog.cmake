# The change log (dist/changelog, in Debian's format) is the one place where
# a release is written down: its newest entry gives the project's version,
# the release date of the manual pages and the time stamp of a package built
# without git, and every entry becomes a release of the AppStream metadata.
# Included before project(), so it uses nothing that needs a language.
#
# qr_read_changelog(FILE) sets in the caller's scope:
#   QR_CHANGELOG_VERSION   the newest version, e.g. 1.0.0
#   QR_CHANGELOG_DATE      its date as YYYY-MM-DD
#   QR_CHANGELOG_EPOCH     its time as seconds since 1970 (UTC)
#   QR_METAINFO_RELEASES   the <release> elements, newest first

# Days from 1970-01-01 to the given date of the Gregorian calendar.
function(_qr_days_since_epoch year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

function(_qr_xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(qr_read_changelog file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines ENCODING UTF-8)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(releases "")
  set(version "")
  set(items "")
  set(item "")
  set(newest_version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^quaderrollen \\(([^)]+)\\) [^;]+; urgency=")
      set(version ${CMAKE_MATCH_1})
      set(items "")
      set(item "")
    elseif(line MATCHES "^  \\* (.*)$")
      if(NOT item STREQUAL "")
        string(APPEND items "          <li>${item}</li>\n")
      endif()
      _qr_xml_escape("${CMAKE_MATCH_1}" item)
    elseif(line MATCHES "^    +(.*)$" AND NOT item STREQUAL "")
      _qr_xml_escape("${CMAKE_MATCH_1}" more)
      string(APPEND item " ${more}")
    elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
      if(version STREQUAL "")
        message(FATAL_ERROR "${file}: a trailer line before any entry: ${line}")
      endif()
      # Every match at once: the next regular expression resets them.
      set(day ${CMAKE_MATCH_1})
      set(month_name ${CMAKE_MATCH_2})
      set(year ${CMAKE_MATCH_3})
      set(time ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6} ${CMAKE_MATCH_8} ${CMAKE_MATCH_9})
      set(sign ${CMAKE_MATCH_7})
      list(FIND months ${month_name} month)
      if(month LESS 0)
        message(FATAL_ERROR "${file}: no month ${month_name} in: ${line}")
      endif()
      math(EXPR month "${month} + 1")
      # math() would read a leading zero as the start of an octal number.
      string(REGEX REPLACE "^0+([0-9])" "\\1" day "${day}")
      if(NOT item STREQUAL "")
        string(APPEND items "          <li>${item}</li>\n")
      endif()
      set(item "")
      # Days and months with two digits, as ISO 8601 writes them.
      set(dd ${day})
      set(mm ${month})
      if(day LESS 10)
        set(dd 0${day})
      endif()
      if(month LESS 10)
        set(mm 0${month})
      endif()
      set(date ${year}-${mm}-${dd})
      string(APPEND releases
        "    <release version=\"${version}\" date=\"${date}\">\n"
        "      <description>\n"
        "        <ul>\n"
        "${items}"
        "        </ul>\n"
        "      </description>\n"
        "    </release>\n")
      if(newest_version STREQUAL "")
        set(newest_version ${version})
        set(newest_date ${date})
        _qr_days_since_epoch(${year} ${month} ${day} days)
        set(numbers)
        foreach(part IN LISTS time)
          string(REGEX REPLACE "^0+([0-9])" "\\1" part "${part}")
          list(APPEND numbers ${part})
        endforeach()
        list(GET numbers 0 hours)
        list(GET numbers 1 minutes)
        list(GET numbers 2 seconds)
        list(GET numbers 3 offset_hours)
        list(GET numbers 4 offset_minutes)
        # UTC is the local time less the offset east of Greenwich.
        math(EXPR epoch "${days} * 86400 + ${hours} * 3600 + ${minutes} * 60 + ${seconds} ${sign} -1 * (${offset_hours} * 3600 + ${offset_minutes} * 60)")
      endif()
      set(version "")
    endif()
  endforeach()
  if(newest_version STREQUAL "")
    message(FATAL_ERROR "${file}: no complete entry")
  endif()
  string(REGEX REPLACE "\n$" "" releases "${releases}")
  set(QR_CHANGELOG_VERSION ${newest_version} PARENT_SCOPE)
  set(QR_CHANGELOG_DATE ${newest_date} PARENT_SCOPE)
  set(QR_CHANGELOG_EPOCH ${epoch} PARENT_SCOPE)
  set(QR_METAINFO_RELEASES "${releases}" PARENT_SCOPE)
endfunction()
