#pragma once
// The server's type information: one introspection document per interface. The same texts describe the
// objects on the bus and are written beside the activation files at registration.

#define ZN_O_IMAIN_XML                                                                                                 \
    "  <interface name=\"zn_o.IMain\">\n"                                                                              \
    "    <annotation name=\"zn_o.HelpString\" value=\"Dispatch interface for zn_o Object\"/>\n"                        \
    "    <annotation name=\"zn_o.TypeLibrary\" value=\"zn_o Library 1.0 (0x0409)\"/>\n"                                \
    "    <annotation name=\"zn_o.Class\" value=\"zn_o.Main: zn_o Srv Object\"/>\n"                                     \
    "    <method name=\"PavexSrv\">\n"                                                                                 \
    "      <annotation name=\"zn_o.DispId\" value=\"1\"/>\n"                                                           \
    "      <arg name=\"Value\" type=\"o\" direction=\"out\"/>\n"                                                       \
    "    </method>\n"                                                                                                  \
    "    <method name=\"PW_Check\">\n"                                                                                 \
    "      <annotation name=\"zn_o.DispId\" value=\"6\"/>\n"                                                           \
    "      <arg name=\"AppName\" type=\"s\" direction=\"in\"/>\n"                                                      \
    "      <arg name=\"Caption\" type=\"s\" direction=\"in\"/>\n"                                                      \
    "      <arg name=\"Action\" type=\"s\" direction=\"in\"/>\n"                                                       \
    "      <arg name=\"PassWord\" type=\"s\" direction=\"in\"/>\n"                                                     \
    "      <arg name=\"Value\" type=\"b\" direction=\"out\"/>\n"                                                       \
    "    </method>\n"                                                                                                  \
    "    <method name=\"CloseApp\">\n"                                                                                 \
    "      <annotation name=\"zn_o.DispId\" value=\"7\"/>\n"                                                           \
    "    </method>\n"                                                                                                  \
    "    <method name=\"PW_Texts\">\n"                                                                                 \
    "      <annotation name=\"zn_o.DispId\" value=\"8\"/>\n"                                                           \
    "      <arg name=\"Texts\" type=\"as\" direction=\"in\"/>\n"                                                       \
    "    </method>\n"                                                                                                  \
    "  </interface>\n"

#define ZN_O_IPAVEXSRV_XML                                                                                             \
    "  <interface name=\"zn_o.IPavexSrv\">\n"                                                                          \
    "    <annotation name=\"zn_o.HelpString\" value=\"Dispatch interface for PavexSrv Object\"/>\n"                    \
    "    <annotation name=\"zn_o.TypeLibrary\" value=\"zn_o Library 1.0 (0x0409)\"/>\n"                                \
    "    <annotation name=\"zn_o.Class\" value=\"zn_o.PavexSrv: PavexSrv Object\"/>\n"                                 \
    "    <method name=\"SetSrvState\">\n"                                                                              \
    "      <annotation name=\"zn_o.DispId\" value=\"1\"/>\n"                                                           \
    "      <arg name=\"_WndState\" type=\"i\" direction=\"in\"/>\n"                                                    \
    "    </method>\n"                                                                                                  \
    "    <method name=\"Busy\">\n"                                                                                     \
    "      <annotation name=\"zn_o.DispId\" value=\"5\"/>\n"                                                           \
    "    </method>\n"                                                                                                  \
    "    <method name=\"DocOpen\">\n"                                                                                  \
    "      <annotation name=\"zn_o.DispId\" value=\"2\"/>\n"                                                           \
    "      <arg name=\"_FileName\" type=\"s\" direction=\"in\"/>\n"                                                    \
    "    </method>\n"                                                                                                  \
    "    <method name=\"CfgOpen\">\n"                                                                                  \
    "      <annotation name=\"zn_o.DispId\" value=\"3\"/>\n"                                                           \
    "      <arg name=\"FileName\" type=\"s\" direction=\"in\"/>\n"                                                     \
    "    </method>\n"                                                                                                  \
    "    <method name=\"CfgSave\">\n"                                                                                  \
    "      <annotation name=\"zn_o.DispId\" value=\"4\"/>\n"                                                           \
    "      <arg name=\"FileName\" type=\"s\" direction=\"in\"/>\n"                                                     \
    "    </method>\n"                                                                                                  \
    "    <method name=\"CheckLink\">\n"                                                                                \
    "      <annotation name=\"zn_o.DispId\" value=\"6\"/>\n"                                                           \
    "    </method>\n"                                                                                                  \
    "  </interface>\n"
