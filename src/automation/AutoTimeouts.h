#pragma once
// How long the recorder waits for an automation server. No call to a server blocks the caller longer than
// the limit of its kind; a server that does not answer in time counts as gone (calls) or absent (start).

// Every ordinary member call, including the "CheckLink" probe.
inline constexpr int kAutoCallTimeoutMs = 5000;

// Creating an object: every question to the bus plus starting the server (the bus runs its executable and
// waits until it takes its name) together. A GetObject therefore waits at most the probe plus this.
inline constexpr int kAutoStartTimeoutMs = 10000;

// Calls that wait for a person, such as a password prompt shown by the server: five minutes. The password
// server closes an unanswered prompt a little earlier, so its refusal still reaches the caller.
inline constexpr int kAutoPromptTimeoutMs = 300000;
