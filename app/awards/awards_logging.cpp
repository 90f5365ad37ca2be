/*
 * Defines the logging category lcAwards, filtered under the name halvio.awards.
 */
#include "app/awards/awards_logging.h"

Q_LOGGING_CATEGORY(lcAwards, "halvio.awards")
