app.get("/secret", handler);
