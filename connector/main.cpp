/*
 * Runs the connector and passes its status on as exit code.
 */
#include "connector/ConnectorProcess.h"

int main() {
    return halvenmoor::mcpMain();
}
