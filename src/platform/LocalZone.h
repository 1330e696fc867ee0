#pragma once
// Local time read from the system's zone once. Without TZ the C library looks at /etc/localtime again (a stat) at
// every local-time conversion, and an archive query converts each of its points: tens of thousands of system calls a
// query. With TZ naming that same file, the library reads it once, and again only when TZ changes.
namespace scada {

// Names the system's zone file in TZ when TZ is not set; TZ set (even empty) is left as it is.
// Call first in main, before any thread starts: the environment is not to be changed while threads read it.
void PinLocalTimeZone();

} // namespace scada
