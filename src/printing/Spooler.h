#pragma once

#include "Failure.h"
#include "Printout.h"

#include <QStringList>

// A print that did not reach its printer, with the printer's name and the reason.
class PrintFailure : public Failure {
public:
    using Failure::Failure;
};

// Hands printouts to the system's printers.
class Spooler {
public:
    virtual ~Spooler() = default;
    // Sends printout to the printer of that name, ticking once a page while it is laid out;
    // gives the printer's job number (0 where the system has none). Throws PrintFailure when
    // there is no such printer, when it is stopped, refuses jobs or does not take the paper.
    virtual int send(const QString& printer, const Printout& printout, const std::function<void()>& tick = {}) = 0;
    // The names of the printers it can send to.
    virtual QStringList printers() const;
};

// The system's printers: CUPS where the system has it, Qt's printer support elsewhere.
Spooler& SystemSpooler();
// The spooler the windows print through: the system's unless replaced (tests without a
// print server replace it; nullptr puts the system's back).
Spooler& CurrentSpooler();
void UseSpooler(Spooler* spooler);

// The names of the printers the windows can print to.
QStringList PrinterNames();
