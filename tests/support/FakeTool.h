#pragma once

// The fake child program (target fake_tool; its path is FAKE_TOOL_PATH in every test
// executable). It is steered by its environment, read in this order:
//
//   FAKE_TOOL_LOG=<file>         append one line per run: the arguments joined by U+001F
//   FAKE_TOOL_COUNT=<file>       increment the decimal number in the file (run counter)
//   FAKE_TOOL_SCRIPT=<folder>    replay canned output: the sub-command is the arguments
//                                joined by " "; the longest prefix that has a file
//                                <folder>/<prefix with spaces as "_">.out (stdout),
//                                .err (stderr) and .code (exit code) wins; "default.*"
//                                when none matches. Missing files mean empty / 0.
//   FAKE_TOOL_IGNORE_TERM=1      ignore SIGTERM
//   FAKE_TOOL_GRANDCHILD=<secs>  fork a child that keeps stdout/stderr open for <secs>
//   FAKE_TOOL_STDOUT_BYTES=<n>   write n bytes of 'o' to stdout
//   FAKE_TOOL_STDERR_BYTES=<n>   write n bytes of 'e' to stderr (both streams interleaved)
//   FAKE_TOOL_STDOUT=<text>      write the text to stdout (FAKE_TOOL_STDOUT_HEX=<hex> for raw bytes)
//   FAKE_TOOL_STDERR=<text>      write the text to stderr
//   FAKE_TOOL_PRINT_ENV=<names>  for each comma-separated name, print a line
//                                "<name>=<value>" or "<name> unset" on stdout
//   FAKE_TOOL_PRINT_STDIN=1      print "stdin=<what fd 0 refers to>" (e.g. "stdin=/dev/null")
//   FAKE_TOOL_READY=<file>       create the file: everything above is done (SIGTERM ignored,
//                                output written); a test may signal the child from now on
//   FAKE_TOOL_SLEEP=<secs>       sleep (fractional seconds; signals it ignores do not cut it short)
//   FAKE_TOOL_EXIT=<code>        exit with that code (default: the script's code, else 0)
//
// With no FAKE_TOOL_* variable in the environment, the arguments act as commands instead:
//   "sleep <secs>", "exit <code>" (exits at once), "stdout <text>", "stderr <text>",
//   chained in order; no arguments: exit 0; an unknown command: a line on stderr, exit 2.
