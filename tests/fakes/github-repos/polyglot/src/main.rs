use actix_web::{get, post, App, HttpServer};

#[get("/books/{id}")]
async fn book() -> &'static str {
    "book"
}

#[post("/books")]
async fn add_book() -> &'static str {
    "added"
}

fn router() -> Router {
    Router::new().route("/authors", get_authors)
}
