// The interrupt controller behind the kernel's Intc calls. Everything runs on
// the main thread, so a raised interrupt is taken at the points where the
// console would have taken it at the latest: when interrupts are enabled again
// (EI, EnableIntc), just before they are disabled (DI, DisableIntc), and when
// the host services its devices once a frame.
#pragma once

// Whether a device's interrupt line is raised. Called often; it may bring the
// device's state up to date.
typedef bool (*HOST_IntcSource)();

void HOST_SetIntcSource(int cause, HOST_IntcSource source);

// Takes every raised interrupt whose cause is enabled and has handlers, one
// handler round per raise, while interrupts are enabled.
void HOST_ServiceInterrupts();

// Whether an interrupt of this cause would reach a handler (the cause is
// enabled and has at least one handler).
bool HOST_IntcDeliverable(int cause);

// Removes every handler, disables every cause and enables interrupts (tests).
void HOST_ResetInterrupts();
