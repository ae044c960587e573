#pragma once

#include <string>
#include <string_view>

#include "kit/core/Value.h"

namespace kit::net {

// Percent-escapes, as UTF-8 bytes, every character that may not stand in a URL (spaces, quotes,
// "%", "#", "^", brackets, braces, "\", "|", "<", ">", control characters and everything outside
// ASCII); the URL's own delimiters ("/", "?", "&", "=", ":", ";", "@", "+", ",", "$") stay.
// This is what a whole address built from parts (a search keyword, a relative path) goes through.
std::string escapeAddress(std::string_view text);

// The same escaping for a path or an address that may already be escaped, as servers hand them
// out: a valid "%XX" escape stays as it is, and only a "%" that starts none becomes "%25" ("%zz"
// gives "%25zz"), so that an escaped path and its raw form give one address, and escaping twice
// changes nothing.
std::string escapeAddressOnce(std::string_view text);

// Percent-escapes one name or value for a query or a form body: everything but ASCII letters,
// digits and "-", ".", "_", "~" becomes an escape (a space gives "%20").
std::string escapeComponent(std::string_view text);

// "name=value&name=value" from a dictionary, in ascending order of the names, both sides
// escaped as components. A value's text is what "%@" prints; a nil value gives the name alone.
std::string formEncode(const Value& parameters);

// Whether text is an absolute http or https URL that may be sent as it stands: a host, and
// only characters that may stand in a URL, with every "%" starting a two-digit escape.
// Addresses with spaces or Chinese letters that nobody escaped are not valid.
bool isValidUrl(std::string_view text);

// The address of a path the server handed out (a picture, a sound) on the server at base
// ("http://host:port", perhaps with a folder): the path always lands below base, so that nothing
// at its start ("@", ":", ".") can reach into base's host. A path that does not begin with "/"
// gets one; an empty path gives base.
std::string joinUrl(std::string_view base, std::string_view path);

// The host of an http or https URL ("" when there is none); brackets of IPv6 literals removed.
std::string urlHost(std::string_view url);

}
