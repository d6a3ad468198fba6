#pragma once
// The caller-ID server's type information: the introspection document of its one interface. The same text
// describes the object on the bus and is written beside the activation file at registration.

#define NUV_INUVOLE_XML                                                                                                \
    "  <interface name=\"NUV.INuvOLE\">\n"                                                                             \
    "    <annotation name=\"NUV.HelpString\" value=\"Caller-ID analysis of a WAV file\"/>\n"                           \
    "    <method name=\"Start\">\n"                                                                                    \
    "      <arg name=\"FileName\" type=\"s\" direction=\"in\"/>\n"                                                     \
    "    </method>\n"                                                                                                  \
    "    <method name=\"Busy\">\n"                                                                                     \
    "      <arg name=\"Value\" type=\"b\" direction=\"out\"/>\n"                                                       \
    "    </method>\n"                                                                                                  \
    "    <method name=\"Number_Get\">\n"                                                                               \
    "      <arg name=\"Value\" type=\"s\" direction=\"out\"/>\n"                                                       \
    "    </method>\n"                                                                                                  \
    "    <method name=\"Stop\">\n"                                                                                     \
    "    </method>\n"                                                                                                  \
    "    <method name=\"CheckLink\">\n"                                                                                \
    "    </method>\n"                                                                                                  \
    "  </interface>\n"
