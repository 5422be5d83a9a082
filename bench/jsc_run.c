// Runs one script file in JavaScriptCore, the engine of the app's web view,
// with print() for output; exits non-zero when the script throws.
#include <jsc/jsc.h>
#include <stdio.h>

static void print(const char* text) {
  printf("%s\n", text);
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s script.js\n", argv[0]);
    return 2;
  }
  gchar* source = NULL;
  gsize length = 0;
  if (!g_file_get_contents(argv[1], &source, &length, NULL)) return 2;
  JSCContext* context = jsc_context_new();
  JSCValue* fn = jsc_value_new_function(context, "print", G_CALLBACK(print), NULL, NULL,
                                        G_TYPE_NONE, 1, G_TYPE_STRING);
  jsc_context_set_value(context, "print", fn);
  JSCValue* result =
      jsc_context_evaluate_with_source_uri(context, source, (gssize)length, argv[1], 1);
  JSCException* exception = jsc_context_get_exception(context);
  if (exception) {
    fprintf(stderr, "%s\n", jsc_exception_report(exception));
    return 1;
  }
  g_object_unref(result);
  g_object_unref(fn);
  g_object_unref(context);
  g_free(source);
  return 0;
}
